# What the program writes into the temporary folder, sourced by
# wine_cases.sh: the package that runs is the one it wrote, a name planted
# there (a hard link, a file someone holds) is never written or changed
# through, and a relative temporary or legacy folder is never used. Its
# helper programs come as OVERWRITE_ON_OPEN and HOLD_UNTIL (CTest's
# environment, tests/wine/CMakeLists.txt).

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
        local swapper=$!
        wait_until 30 "the overwriting program had not started" test -f "$WORK/ready"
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
    check_code "exit code" 0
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
    check_code "exit code with a relative temporary folder" 1
    check_eq "files in the relative temporary folder" "" "$(ls -A "$WORK/run/Temp")"
    [ ! -e "$U_DEFAULT" ] || fail "an install ran with a relative temporary folder"

    # An install at the default folder, made by the package alone; with
    # LOCALAPPDATA unset the legacy folder's name is relative, and a stale
    # copy lies under the current folder.
    install_alone
    mkdir -p "$WORK/run/Programs/Fendrake"
    echo old >"$WORK/run/Programs/Fendrake/$NAME.exe"
    echo old >"$WORK/run/Programs/Fendrake/Uninstall $NAME.exe"
    CODE=0
    (cd "$WORK/run" && wine_ "$WITH_ENV" LOCALAPPDATA= -- "$W_RUN\\Fendrake Setup.exe" --auto) ||
        CODE=$?
    check_code "exit code with LOCALAPPDATA unset" 0
    check_eq "result with LOCALAPPDATA unset" "ok $W_DEFAULT" "$(result)"
    [ -f "$WORK/run/Programs/Fendrake/$NAME.exe" ] ||
        fail "the folder under the current folder was deleted"
}

# Another program holds the package's name, sharing nothing, from before the
# install reaches it until a second after the install location is recorded,
# the step just before the write: the install waits for it and goes ahead.
# An uninstall entry and the product key are there beforehand, so that the
# recording sets a value the holder can watch for.
case_package_held_briefly() {
    reset
    wine_ reg add "$UNINSTALL_KEY" /v DisplayName /d "$NAME $VERSION" /f >/dev/null
    wine_ reg add "$PRODUCT_KEY" /f >/dev/null
    wine_ "$HOLD_UNTIL" "$W_TEMP\\$PACKAGE_FILE_NAME" "${PRODUCT_KEY#HKCU\\}" 1000 >"$WORK/hold.out" &
    local holder=$!
    wait_until 30 "the file was not held" grep -q held "$WORK/hold.out"
    run_auto
    local seen=0
    wait "$holder" || seen=$?
    check_eq "the holder saw the install location recorded (0)" 0 "$seen"
    check_eq "result" "ok $W_DEFAULT" "$(result)"
    check_installed "$W_DEFAULT" "$U_DEFAULT"
}
