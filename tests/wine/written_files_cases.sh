# What the program writes into the temporary folder, sourced by
# wine_cases.sh: the package that runs is the one it wrote, a name planted
# there (a hard link, a file someone holds) is never written or changed
# through, and a relative temporary or legacy folder is never used.

PACKAGE_FILE_NAME="Fendrake-Setup-$VERSION.exe"

# Another process overwrites the package file with a program of its own the
# first moment it can open it. That program never runs: the install either
# goes ahead with the carried package or stops with the sentence for a
# package that cannot be written.
case_package_overwritten() {
    reset
    cp "$PROBE" "$WORK/swapped-in.exe"
    local w_work
    w_work=$(win_path "$WORK")
    local round swapped=0
    for round in 1 2 3; do
        rm -f "$WORK/ready" "$WORK/stop" "$U_TEMP/$PACKAGE_FILE_NAME.args"
        wine_ "$OVERWRITE_ON_OPEN" "$W_TEMP\\$PACKAGE_FILE_NAME" "$w_work\\swapped-in.exe" \
            "$w_work\\ready" "$w_work\\stop" &
        local swapper=$! waited=0
        until [ -f "$WORK/ready" ]; do
            sleep 0.05
            waited=$((waited + 1))
            [ $waited -lt 600 ] || fail "the overwriting program did not start"
        done
        run_auto
        : >"$WORK/stop"
        local swap_code=0 overwritten=no
        wait "$swapper" || swap_code=$?
        [ "$swap_code" -ne 0 ] || { overwritten=yes; swapped=$((swapped + 1)); }
        echo "round $round: exit code $CODE, package file overwritten: $overwritten"
        [ ! -e "$U_TEMP/$PACKAGE_FILE_NAME.args" ] ||
            fail "round $round: the program written over the package ran"
        case "$(result)" in
        "ok $W_DEFAULT" | "error $NOT_READY") ;;
        *) fail "round $round: result [$(result)]" ;;
        esac
        rm -f "$U_TEMP/$PACKAGE_FILE_NAME"
    done
    echo "the package file was overwritten in $swapped of 3 rounds"
}

# Hard links at the package's and the result's names, to a document and a
# read-only file elsewhere: neither changes, and the install goes ahead.
case_linked_names() {
    reset
    mkdir -p "$WORK/elsewhere"
    printf 'the user’s own words' >"$WORK/elsewhere/document.txt"
    printf 'ok C:\\a\\read-only\\file' >"$WORK/elsewhere/read-only.txt"
    chmod 0444 "$WORK/elsewhere/read-only.txt"
    ln "$WORK/elsewhere/document.txt" "$U_TEMP/$PACKAGE_FILE_NAME"
    ln "$WORK/elsewhere/read-only.txt" "$U_RESULT"
    run_auto
    echo "exit code $CODE, result: $(result)"
    [ "$(cat "$WORK/elsewhere/document.txt")" = 'the user’s own words' ] ||
        fail "the linked document was written through: it now has $(stat -c %s "$WORK/elsewhere/document.txt") bytes beginning [$(head -c 2 "$WORK/elsewhere/document.txt")]"
    check_eq "the read-only file" 'ok C:\a\read-only\file' "$(cat "$WORK/elsewhere/read-only.txt")"
    check_eq "the read-only file's mode" 444 "$(stat -c %a "$WORK/elsewhere/read-only.txt")"
    check_eq "exit code" 0 "$CODE"
    check_installed "$W_DEFAULT" "$U_DEFAULT"
    rm -rf "$WORK/elsewhere" "$U_RESULT"
}

# A relative temporary folder would be taken under the current folder: it
# is refused and nothing is written there. A relative legacy folder
# (LOCALAPPDATA unset) is never deleted, even after a successful install.
case_relative_folders() {
    reset
    mkdir -p "$WORK/run/Temp"
    CODE=0
    (cd "$WORK/run" && wine_ "$WITH_ENV" TMP=Temp TEMP=Temp -- "$W_RUN\\Fendrake Setup.exe" --auto) ||
        CODE=$?
    check_eq "exit code with a relative temporary folder" 1 "$CODE"
    check_eq "files in the relative temporary folder" "" "$(ls -A "$WORK/run/Temp")"
    [ ! -e "$U_DEFAULT" ] || fail "an install ran with a relative temporary folder"

    # An install recorded at the default folder; the legacy folder's name is
    # then relative, and a stale copy lies under the current folder.
    run_auto
    check_eq "install" 0 "$CODE"
    mkdir -p "$WORK/run/Programs/Fendrake"
    echo old >"$WORK/run/Programs/Fendrake/$NAME.exe"
    echo old >"$WORK/run/Programs/Fendrake/Uninstall $NAME.exe"
    CODE=0
    (cd "$WORK/run" && wine_ "$WITH_ENV" LOCALAPPDATA= -- "$W_RUN\\Fendrake Setup.exe" --auto) ||
        CODE=$?
    check_eq "exit code with LOCALAPPDATA unset" 0 "$CODE"
    check_eq "result with LOCALAPPDATA unset" "ok $W_DEFAULT" "$(result)"
    [ -f "$WORK/run/Programs/Fendrake/$NAME.exe" ] ||
        fail "the folder under the current folder was deleted"
}

# Another program holds the package's name for about a second as the
# install reaches it (from the moment the registry script before the write
# has run): the install waits for it and goes ahead.
case_package_held_briefly() {
    reset
    rm -f "$WORK/release" "$WORK/scripts.log"
    wine_ "$HOLD_UNTIL" "$W_TEMP\\$PACKAGE_FILE_NAME" "$(win_path "$WORK")\\release" \
        >"$WORK/hold.out" &
    local holder=$! waited=0
    until grep -q held "$WORK/hold.out" 2>/dev/null; do
        sleep 0.05
        waited=$((waited + 1))
        [ $waited -lt 600 ] || fail "the file could not be held"
    done
    export FENDRAKE_PS_LOG
    FENDRAKE_PS_LOG="$(win_path "$WORK")\\scripts.log"
    (cd "$WORK/run" && wine_ "$W_RUN\\Fendrake Setup.exe" --auto) &
    local run=$!
    waited=0
    until grep -q Set-ItemProperty "$WORK/scripts.log" 2>/dev/null; do
        sleep 0.02
        waited=$((waited + 1))
        [ $waited -lt 3000 ] || fail "the registry script before the write never ran"
    done
    sleep 1
    : >"$WORK/release"
    wait "$holder" || true
    CODE=0
    wait "$run" || CODE=$?
    unset FENDRAKE_PS_LOG
    check_eq "result" "ok $W_DEFAULT" "$(result)"
    check_installed "$W_DEFAULT" "$U_DEFAULT"
}
