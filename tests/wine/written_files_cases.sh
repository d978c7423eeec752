# What the program writes into the temporary folder, sourced by
# wine_cases.sh: the package that runs is the one it wrote, a name planted
# there (a hard link, a file someone holds) is never written or changed
# through, and a relative temporary or legacy folder is never used. Its
# helper programs come as OVERWRITE_ON_OPEN and HOLD_NEW_FILES
# (CTest's environment, tests/wine/CMakeLists.txt).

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
        rm -rf "$WORK/ready" "$WORK/stop" "$U_TEMP"/Fendrake-Setup-run-* "$U_TEMP/$PACKAGE_FILE_NAME.args"
        wine_ "$OVERWRITE_ON_OPEN" "$W_TEMP\\Fendrake-Setup-package-*\\$PACKAGE_FILE_NAME" \
            "$w_work\\swapped-in.exe" \
            "$w_work\\ready" "$w_work\\stop" &
        local swapper=$!
        wait_until 30 "the overwriting program had not started" test -f "$WORK/ready"
        run_auto
        : >"$WORK/stop"
        local swap_code=0 overwritten=no
        wait "$swapper" || swap_code=$?
        [ "$swap_code" -ne 0 ] || { overwritten=yes; swapped=$((swapped + 1)); }
        echo "round $round: exit code $CODE, package file overwritten: $overwritten"
        [ -z "$(find "$U_TEMP" -name "$PACKAGE_FILE_NAME.args")" ] ||
            fail "round $round: the program written over the package ran"
        case "$(result)" in
        "ok $W_DEFAULT" | "error $NOT_READY") ;;
        *) fail "round $round: result [$(result)]" ;;
        esac
        rm -rf "$U_TEMP"/Fendrake-Setup-package-*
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

# Another program opens every new package and relaunch copy without sharing
# the first moment it can, as a scanner reading freshly written programs
# does, and holds it for 0.3, 2.5 or 10 s: each unattended run from a file
# named like the product (a copy, then the package) still installs. The
# files are never left to it before they have started, nor the package
# while it runs.
case_package_held_briefly() {
    local hold
    for hold in 300 2500 10000; do
        reset
        rm -rf "$WORK/ready" "$WORK/stop" "$U_TEMP"/Fendrake-Setup-run-*
        wine_ "$HOLD_NEW_FILES" "$W_TEMP\\Fendrake-Setup-*\\*.exe" "$hold" \
            "$(win_path "$WORK")\\ready" "$(win_path "$WORK")\\stop" >"$WORK/held.out" &
        local scanner=$!
        wait_until 30 "the scanning program had not started" test -f "$WORK/ready"
        cp "$SETUP" "$WORK/run/$NAME.exe"
        CODE=0
        (cd "$WORK/run" && wine_ "$W_RUN\\$NAME.exe" --auto) || CODE=$?
        check_code "first process's exit code with a $hold ms holder" 0
        wait_for_result
        : >"$WORK/stop"
        wait "$scanner" || true
        echo "a $hold ms holder: $(grep -c '^held' "$WORK/held.out" || true) files held once the run had let them go"
        check_eq "result with a $hold ms holder" "ok $W_DEFAULT" "$(result)"
        check_installed "$W_DEFAULT" "$U_DEFAULT"
    done
    rm -rf "$U_TEMP"/Fendrake-Setup-run-* "$U_TEMP"/Fendrake-Setup-package-*
}
