#!/usr/bin/env bash
# The Windows program end to end under Wine:
#   wine_cases.sh <case>
# Runs in the run's prefix (tests/wine/make_prefix.sh), whose system folder
# holds the real PowerShell and the Win32 tasklist stand-in, against the demo
# NSIS package the program carries. CTest runs the cases one at a time.
# Settings from CTest's environment: WINE, WINEPREFIX, WORK, SETUP,
# PRODUCT_EXE, PACKAGE, KEY, VERSION, HOLD_FILE, WITH_ENV, PROBE, MARKER_DLL,
# MARKER_CONTROL, SWAP_ON_DELETE.
set -euo pipefail
for v in WINE WINEPREFIX WORK SETUP PRODUCT_EXE PACKAGE KEY VERSION HOLD_FILE WITH_ENV PROBE \
    MARKER_DLL MARKER_CONTROL SWAP_ON_DELETE; do
    [ -n "${!v:-}" ] || {
        echo "$v is not set" >&2
        exit 2
    }
done
unset DISPLAY WAYLAND_DISPLAY

STILL_OPEN="Fendrake is open. Right-click its icon by the clock (it may be under the ^ arrow), press Quit, then press Try again."
NOT_READY="Couldn’t get the installer ready. Check there’s free space on your C: drive."

# shellcheck source=checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
# shellcheck source=planted_dlls.sh
source "$(dirname "${BASH_SOURCE[0]}")/planted_dlls.sh"
# shellcheck source=sweep_cases.sh
source "$(dirname "${BASH_SOURCE[0]}")/sweep_cases.sh"
# shellcheck source=data_folder_cases.sh
source "$(dirname "${BASH_SOURCE[0]}")/data_folder_cases.sh"
# shellcheck source=written_files_cases.sh
source "$(dirname "${BASH_SOURCE[0]}")/written_files_cases.sh"
win_env() { wine_ cmd /c echo "%$1%" | tr -d '\r'; }
win_path() { wine_ winepath -w "$1" 2>/dev/null | tr -d '\r'; }
now_ms() { date +%s%3N; }

# The prefix's user folders, found once per prefix (each case has a work
# folder of its own; the cases in one prefix take turns in it).
paths() {
    local found=$WINEPREFIX/paths.env
    mkdir -p "$WORK"
    if [ ! -f "$found" ] || [ "$found" -ot "$WINEPREFIX/system.reg" ]; then
        local local_app_data app_data temp profile
        local_app_data=$(win_env LOCALAPPDATA)
        app_data=$(win_env APPDATA)
        temp=$(win_env TEMP)
        profile=$(win_env USERPROFILE)
        cat >"$found" <<EOF
W_LOCALAPPDATA='$local_app_data'
W_TEMP='$temp'
U_LOCALAPPDATA='$(unix_path "$local_app_data")'
U_APPDATA='$(unix_path "$app_data")'
U_TEMP='$(unix_path "$temp")'
U_START_MENU='$(unix_path "$app_data\\Microsoft\\Windows\\Start Menu\\Programs")'
U_DESKTOP='$(unix_path "$profile\\Desktop")'
U_DRIVE_C='$(unix_path 'C:\')'
EOF
    fi
    # shellcheck source=/dev/null
    source "$found"
    W_DEFAULT="$W_LOCALAPPDATA\\Programs\\$NAME"
    U_DEFAULT="$U_LOCALAPPDATA/Programs/$NAME"
    U_LEGACY="$U_LOCALAPPDATA/Programs/Fendrake"
    U_RESULT="$U_TEMP/fendrake-setup-result.txt"
}


# Ends every running copy of the product in this prefix, from its Unix side
# (Wine's server then closes its handles).
end_product() {
    local pid
    for pid in $(pgrep -f "$NAME.exe" || true); do
        grep -qxzF "WINEPREFIX=$WINEPREFIX" "/proc/$pid/environ" 2>/dev/null || continue
        kill -KILL "$pid" 2>/dev/null || true
    done
}

# Whatever the case started in the background ends with it, passed or not:
# each job with the Windows program it runs, and any copy of the product.
end_started() {
    local job
    for job in $(jobs -p); do
        pkill -KILL -P "$job" 2>/dev/null || true
        kill -KILL "$job" 2>/dev/null || true
    done
    end_product
}
trap end_started EXIT

# No product running, no records, no result of an earlier case.
reset() {
    end_product
    wine_ reg delete "$UNINSTALL_KEY" /f >/dev/null 2>&1 || true
    wine_ reg delete "$PRODUCT_KEY" /f >/dev/null 2>&1 || true
    rm -rf "$U_DEFAULT" "$U_LEGACY" "$U_DRIVE_C/Apps" "$U_APPDATA/$NAME" "$U_RESULT" "$WORK/run"
    rm -f "$U_START_MENU/$NAME.lnk" "$U_DESKTOP/$NAME.lnk" "$U_TEMP/Fendrake-Setup-$VERSION.exe"
    mkdir -p "$WORK/run"
    cp "$SETUP" "$WORK/run/Fendrake Setup.exe"
    W_RUN=$(win_path "$WORK/run")
}

# Runs the program unattended from $WORK/run; its exit code goes to $CODE.
run_auto() {
    CODE=0
    (cd "$WORK/run" && wine_ "$W_RUN\\Fendrake Setup.exe" --auto "$@") || CODE=$?
}

result() { [ -f "$U_RESULT" ] && cat "$U_RESULT" || echo "<no result file>"; }
# The last run's exit code; a wrong one is shown with what the run left in
# its result file, which says why.
check_code() { # what expected
    [ "$2" == "$CODE" ] || fail "$1: expected [$2], got [$CODE] (result file: $(result))"
}

# The install is in place in a folder: files, uninstaller, both records.
check_installed() { # windows folder, unix folder
    local folder=$1 unix=$2
    [ -f "$unix/$NAME.exe" ] || fail "no $NAME.exe in $unix"
    [ -f "$unix/Uninstall $NAME.exe" ] || fail "no uninstaller in $unix"
    cmp -s "$unix/$NAME.exe" "$PRODUCT_EXE" || fail "the installed executable is not the demo product"
    check_eq "product files" 94 "$(find "$unix" -type f ! -name "Uninstall $NAME.exe" | wc -l)"
    check_eq "uninstall entry's name" "DisplayName|REG_SZ|$NAME $VERSION" \
        "$(reg_values "$UNINSTALL_KEY" | grep '^DisplayName|')"
    check_eq "uninstall entry's uninstaller" \
        "UninstallString|REG_SZ|\"$folder\\Uninstall $NAME.exe\" /currentuser" \
        "$(reg_values "$UNINSTALL_KEY" | grep '^UninstallString|')"
    check_eq "product key" "InstallLocation|REG_SZ|$folder" \
        "$(reg_values "$PRODUCT_KEY" | grep '^InstallLocation|')"
}

# Installs with the package alone, into the default folder, for the cases
# about a later run: each run of the program starts PowerShell three times.
install_alone() {
    cp "$PACKAGE" "$WORK/run/package.exe"
    wine_ "$W_RUN\\package.exe" /S /currentuser || fail "the package alone failed"
}

# Starts the installed demo product with extra environment; its log is
# $WORK/demo.log ("started PID", "quit PID").
start_product() { # windows exe, then NAME=VALUE settings
    local exe=$1
    shift
    rm -f "$WORK/demo.log"
    env FENDRAKE_DEMO_LOG="$(win_path "$WORK")\\demo.log" "$@" "$WINE" "$exe" &
    PRODUCT_RUNNER=$!
    wait_until 30 "the product had not started" grep -q '^started ' "$WORK/demo.log"
    PRODUCT_PID=$(sed -n 's/^started //p' "$WORK/demo.log")
}

# ---------------------------------------------------------------- cases

case_fresh_install() {
    reset
    run_auto
    check_code "exit code" 0
    check_eq "result" "ok $W_DEFAULT" "$(result)"
    check_installed "$W_DEFAULT" "$U_DEFAULT"
    [ -f "$U_START_MENU/$NAME.lnk" ] || fail "no Start-menu shortcut"
    [ -f "$U_DESKTOP/$NAME.lnk" ] || fail "no desktop shortcut"
    [ ! -e "$U_TEMP/Fendrake-Setup-$VERSION.exe" ] || fail "a package file was written into the temporary folder itself"
    check_no_package_folder

    # The second run is an update into the same folder.
    echo stale >"$U_DEFAULT/$NAME.exe"
    run_auto
    check_code "update's exit code" 0
    check_eq "update's result" "ok $W_DEFAULT" "$(result)"
    check_installed "$W_DEFAULT" "$U_DEFAULT"
}

case_other_folder() {
    reset
    # An install recorded at another folder, made by the package itself.
    local folder='C:\Apps\Fendrake Tweaks'
    wine_ reg add "$PRODUCT_KEY" /v InstallLocation /d "$folder" /f >/dev/null
    cp "$PACKAGE" "$WORK/run/package.exe"
    wine_ "$W_RUN\\package.exe" /S /currentuser || fail "the package alone failed"
    local unix="$U_DRIVE_C/Apps/$NAME"
    check_installed "$folder" "$unix"
    echo stale >"$unix/$NAME.exe"
    run_auto
    check_code "exit code" 0
    check_eq "result" "ok $folder" "$(result)"
    check_installed "$folder" "$unix"
    [ ! -e "$U_DEFAULT" ] || fail "the default folder was made as well"
}

case_legacy_folder() {
    # Both files: the stale copy goes, with everything in it.
    reset
    mkdir -p "$U_LEGACY/data"
    echo old >"$U_LEGACY/$NAME.exe"
    echo old >"$U_LEGACY/Uninstall $NAME.exe"
    echo old >"$U_LEGACY/data/settings.json"
    run_auto
    check_code "exit code" 0
    [ ! -e "$U_LEGACY" ] || fail "the stale legacy copy is still there"

    # One file only: left alone.
    reset
    mkdir -p "$U_LEGACY"
    echo old >"$U_LEGACY/$NAME.exe"
    run_auto
    check_code "exit code with one file" 0
    check_eq "the lone file" old "$(cat "$U_LEGACY/$NAME.exe")"

    # A link to a folder inside: what it points to survives. Wine 8 cannot
    # make a junction (FSCTL_SET_REPARSE_POINT is not supported), so the link
    # is a Unix symbolic link, which Wine lists as a folder reparse point and
    # cannot remove; the rest of the stale copy goes.
    reset
    mkdir -p "$U_LEGACY" "$WORK/elsewhere"
    echo precious >"$WORK/elsewhere/document.txt"
    echo old >"$U_LEGACY/$NAME.exe"
    echo old >"$U_LEGACY/Uninstall $NAME.exe"
    ln -s "$WORK/elsewhere" "$U_LEGACY/linked"
    run_auto
    check_code "exit code with a link inside" 0
    check_eq "the linked folder's file" precious "$(cat "$WORK/elsewhere/document.txt")"
    [ ! -e "$U_LEGACY/$NAME.exe" ] || fail "the stale executable is still there"
    [ ! -e "$U_LEGACY/Uninstall $NAME.exe" ] || fail "the stale uninstaller is still there"
    rm -rf "$U_LEGACY"
}

case_product_quits() {
    reset
    install_alone
    start_product "$W_DEFAULT\\$NAME.exe"
    local start
    start=$(now_ms)
    run_auto
    check_code "exit code" 0
    check_eq "result" "ok $W_DEFAULT" "$(result)"
    grep -q "^quit $PRODUCT_PID" "$WORK/demo.log" || fail "the product was not asked to quit"
    wait "$PRODUCT_RUNNER" || true
    echo "update with the product running took $(($(now_ms) - start)) ms"
}

# Wine has one user, so the tasklist stand-in lists a table of processes in
# place of its own: another user's product, and one whose owner cannot be read.
case_other_users_product() {
    reset
    install_alone
    export FENDRAKE_TASKLIST_PROCESSES=$'4321\tOTHERPC\\ann\tFendrake Tweaks.exe\n4322\t\tFendrake Tweaks.exe\n'
    run_auto
    unset FENDRAKE_TASKLIST_PROCESSES
    # Waiting for them would have ended in the "Fendrake is open" error.
    check_code "exit code" 0
    check_eq "result" "ok $W_DEFAULT" "$(result)"
    [ ! -e "$U_APPDATA/$NAME/quit-for-update" ] || fail "another user's product was asked to quit"
}

case_product_ignores_signal() {
    reset
    install_alone
    start_product "$W_DEFAULT\\$NAME.exe" FENDRAKE_DEMO_NEVER_QUIT=1 FENDRAKE_DEMO_EXIT_AFTER_MS=40000
    cp "$U_DEFAULT/$NAME.exe" "$WORK/before.exe"
    run_auto
    check_code "exit code" 1
    check_eq "result" "error $STILL_OPEN" "$(result)"
    [ ! -e "$U_APPDATA/$NAME/quit-for-update" ] || fail "the signal file is left"
    cmp -s "$U_DEFAULT/$NAME.exe" "$WORK/before.exe" || fail "the product was touched"
    [ ! -e "$U_TEMP/Fendrake-Setup-$VERSION.exe" ] || fail "a package file was written"
    kill "$PRODUCT_RUNNER" 2>/dev/null || true
    wine_ taskkill /f /im "$NAME.exe" >/dev/null 2>&1 || true
    wait "$PRODUCT_RUNNER" 2>/dev/null || true
}

# hold_file WINDOWS_PATH: another program holds the file open, unshared,
# until release_file; HOLDER is its shell job.
hold_file() {
    wine_ "$HOLD_FILE" "$1" 60000 >"$WORK/hold.out" &
    HOLDER=$!
    wait_until 30 "the file was not held" grep -q held "$WORK/hold.out"
}

# The relaunched copy writes the result file a moment after the first
# process has ended.
wait_for_result() {
    wait_until 120 "the relaunched copy had left no result file" test -f "$U_RESULT"
    sleep 0.5
}

# No run's package folder is left in the temporary folder.
check_no_package_folder() {
    local left
    left=$(cd "$U_TEMP" && find . -maxdepth 1 -name 'Fendrake-Setup-package-*' | tr '\n' ' ')
    [ -z "$left" ] || fail "package folders are left: $left"
}

release_file() {
    kill "$HOLDER" 2>/dev/null || true
    wine_ taskkill /f /im hold_file.exe >/dev/null 2>&1 || true
    wait "$HOLDER" 2>/dev/null || true
}

# Another program's file at the package's name in the temporary folder
# itself, held open without sharing: the package is written into a folder
# of this run's own, so that file is neither used nor waited for.
case_package_file_held() {
    reset
    hold_file "$W_TEMP\\Fendrake-Setup-$VERSION.exe"
    run_auto
    release_file
    check_code "exit code" 0
    check_eq "result" "ok $W_DEFAULT" "$(result)"
    check_installed "$W_DEFAULT" "$U_DEFAULT"
    check_eq "held file's size" 0 "$(stat -c %s "$U_TEMP/Fendrake-Setup-$VERSION.exe")"
    check_no_package_folder
    rm -f "$U_TEMP/Fendrake-Setup-$VERSION.exe"
}

case_relaunch() {
    reset
    cp "$SETUP" "$WORK/run/$NAME.exe"
    local start took
    start=$(now_ms)
    CODE=0
    (cd "$WORK/run" && wine_ "$W_RUN\\$NAME.exe" --auto) || CODE=$?
    took=$(($(now_ms) - start))
    check_code "first process's exit code" 0
    echo "the first process ended after $took ms"
    wait_for_result
    check_eq "copy's result" "ok $W_DEFAULT" "$(result)"
    ls -d "$U_TEMP"/Fendrake-Setup-run-*/"Fendrake Setup.exe" >/dev/null || fail "no relaunched copy"
    [ ! -e "$U_DEFAULT/$NAME.exe" ] || cmp -s "$U_DEFAULT/$NAME.exe" "$PRODUCT_EXE" ||
        fail "the setup's copy named like the product ended up installed"
}

case_relaunch_folders() {
    reset
    rm -rf "$U_TEMP"/Fendrake-Setup-run-*
    # Leftovers, each with a stray file and a marker DLL, where the copy would
    # find them beside itself: one for every process id below 2048, so that
    # the id this run gets has one, and 256 above, where no process lives.
    # Wine gives ids in steps of 4 and takes freed ones again once 256 are
    # free, so a prefix's ids stay low however long its server has run: about
    # 400 here, below 1850 after hundreds of programs on one server. No id
    # above the boundary is ever in use. Every leftover costs the sweep a
    # while under Wine, so no more are planted than this needs.
    local boundary=2048 top=3068 ids
    mapfile -t ids < <(seq 4 4 $top)
    mkdir -p "${ids[@]/#/$U_TEMP/Fendrake-Setup-run-}"
    local folder
    for folder in "$U_TEMP"/Fendrake-Setup-run-*; do
        : >"$folder/stray.txt"
        ln "$MARKER_DLL" "$folder/dwmapi.dll"
    done
    # A live process's folder stays whatever it holds.
    hold_file "$W_TEMP\\held.txt"
    local holders live
    holders=$(wine_ tasklist /FI "IMAGENAME eq hold_file.exe" /FO CSV /NH | tr -d '\r')
    live=$(sed -n 's/^"hold_file.exe","\([0-9]*\)".*/\1/p' <<<"$holders")
    live=${live%%$'\n'*}
    [ -n "$live" ] || fail "no process id for the holder in tasklist's answer: [$holders]"
    mkdir -p "$U_TEMP/Fendrake-Setup-run-$live"
    : >"$U_TEMP/Fendrake-Setup-run-$live/stray.txt"

    cp "$SETUP" "$WORK/run/$NAME.exe"
    CODE=0
    (cd "$WORK/run" && WINEDLLOVERRIDES=$(planted_overrides) wine_ "$W_RUN\\$NAME.exe" --auto) ||
        CODE=$?
    check_code "first process's exit code" 0
    wait_for_result
    check_eq "copy's result" "ok $W_DEFAULT" "$(result)"
    release_file

    # The live process's folder stays as it was; Wine's own processes (its
    # services) live too and keep theirs. Every folder of a higher id, where
    # no process lives, is gone; this run's folder holds the copy alone.
    [ -f "$U_TEMP/Fendrake-Setup-run-$live/stray.txt" ] || fail "the live process's folder was touched"
    local left ours
    left=$(cd "$U_TEMP" && ls -d Fendrake-Setup-run-* | sed 's/^Fendrake-Setup-run-//' |
        awk -v boundary=$boundary '$1 >= boundary' | tr '\n' ' ' | cut -c1-120)
    [ -z "$left" ] || fail "run folders of ended processes are left: $left"
    ours=$(cd "$U_TEMP" && ls -d Fendrake-Setup-run-*/"Fendrake Setup.exe" | sed 's#/[^/]*$##')
    [ "$(wc -l <<<"$ours")" -eq 1 ] || fail "not one folder with a copy: $ours"
    check_eq "this run's folder" "Fendrake Setup.exe" "$(cd "$U_TEMP/$ours" && ls -A)"
    local id=${ours#Fendrake-Setup-run-}
    echo "this run's folder is that of process id $id (a live holder's: $live)"
    # Not a pipeline into grep -q: under pipefail, grep stopping at its match
    # while the writer still writes fails the pipeline although it matched.
    [[ " ${ids[*]} " == *" $id "* ]] ||
        fail "process id $id was not among the planted leftovers (${ids[0]} to ${ids[-1]} in steps of 4)"
    left=$ours
    check_no_markers "$U_TEMP"

    # The next start sweeps this run's folder too, its process having ended.
    run_auto
    [ ! -e "$U_TEMP/$left" ] || fail "the ended run's folder is still there after the next start"
    rm -rf "$U_TEMP"/Fendrake-Setup-run-*
}

case_relaunch_earlier_result() {
    reset
    # An earlier run's success, and an install that fails: with LOCALAPPDATA
    # unset the package installs where the program does not look.
    printf 'ok C:\\from\\an\\earlier\\run' >"$U_RESULT"
    cp "$SETUP" "$WORK/run/$NAME.exe"
    CODE=0
    (cd "$WORK/run" && wine_ "$WITH_ENV" LOCALAPPDATA= -- "$W_RUN\\$NAME.exe" --auto) || CODE=$?
    # What a caller that waits for the exit and then reads the file sees.
    local seen unfinished="error Fendrake didn’t finish installing. Close Fendrake if it’s open, then try again."
    seen=$(result)
    check_code "first process's exit code" 0
    [ "$seen" = "<no result file>" ] || [ "$seen" = "$unfinished" ] ||
        fail "after the first process's exit the result file holds [$seen]"
    wait_for_result
    check_eq "copy's result" "$unfinished" "$(result)"
}

case_planted_tools() {
    reset
    # Copies of a program that notes every run, where a search by bare name
    # looks first: the current folder and the program's own folder.
    mkdir -p "$WORK/run/cwd"
    for at in "$WORK/run" "$WORK/run/cwd"; do
        cp "$PROBE" "$at/powershell.exe"
        cp "$PROBE" "$at/tasklist.exe"
    done
    CODE=0
    (cd "$WORK/run/cwd" && wine_ "$W_RUN\\Fendrake Setup.exe" --auto) || CODE=$?
    check_code "exit code" 0
    check_eq "result" "ok $W_DEFAULT" "$(result)"
    local ran
    ran=$(find "$WORK/run" -name '*.exe.args')
    [ -z "$ran" ] || fail "a planted program ran: $ran"
}

case_planted_dlls() {
    reset
    mkdir -p "$WORK/run/control" "$WORK/run/cwd"
    check_control "$MARKER_DLL" "$MARKER_CONTROL" "$WORK/run/control"
    # Beside the program and in the current folder, as in a Downloads folder
    # opened from a browser; and in the temporary folder, under every name
    # the package imports too, where any process of the user (or, in a
    # shared TEMP, any user) may put them beside a package started from there.
    plant_markers "$MARKER_DLL" "$WORK/run" "$WORK/run/cwd" "$U_TEMP"
    local name
    for name in "${PACKAGE_IMPORTS[@]}"; do
        cp "$MARKER_DLL" "$U_TEMP/$name.dll"
    done
    CODE=0
    (cd "$WORK/run/cwd" && WINEDLLOVERRIDES=$(planted_overrides) \
        wine_ "$W_RUN\\Fendrake Setup.exe" --auto) || CODE=$?
    check_code "exit code" 0
    check_eq "result" "ok $W_DEFAULT" "$(result)"
    check_no_markers "$WORK/run" "$U_TEMP"
    for name in "${PLANTED_DLLS[@]}" "${PACKAGE_IMPORTS[@]}"; do
        rm -f "$U_TEMP/$name.dll"
    done
}

case_localappdata_unset() {
    reset
    # Wine fills LOCALAPPDATA in itself, so it is removed by a launcher. The
    # programs folder is then the relative "Programs" under the current
    # folder, which the package (installing into its own default) does not
    # use: the run fails with the unfinished-install sentence, and the real
    # legacy folder is not touched.
    mkdir -p "$U_LEGACY"
    echo old >"$U_LEGACY/$NAME.exe"
    echo old >"$U_LEGACY/Uninstall $NAME.exe"
    CODE=0
    (cd "$WORK/run" && wine_ "$WITH_ENV" LOCALAPPDATA= -- "$W_RUN\\Fendrake Setup.exe" --auto) || CODE=$?
    echo "exit code $CODE, result: $(result)"
    check_code "exit code" 1
    check_eq "result" "error Fendrake didn’t finish installing. Close Fendrake if it’s open, then try again." "$(result)"
    [ -f "$U_LEGACY/$NAME.exe" ] || fail "the legacy folder was touched"
    rm -rf "$U_LEGACY"
}

case_quoted_user_folder() {
    reset
    # The user's folders under a name with ' and U+2019: the install folder
    # comes from LOCALAPPDATA, the temporary folder (and so the result file
    # and the package file) from TEMP, the signal from APPDATA.
    local user="C:\\users\\O'Brien’s"
    local u_user
    u_user="$(unix_path 'C:\users')/O'Brien’s"
    rm -rf "$u_user"
    mkdir -p "$u_user/AppData/Local/Temp" "$u_user/AppData/Roaming"
    # The package installs where the product key says: the folder is
    # recorded first, as an existing install there would have it.
    local folder="$user\\AppData\\Local\\Programs\\$NAME"
    wine_ reg add "$PRODUCT_KEY" /v InstallLocation /d "$folder" /f >/dev/null
    cp "$PACKAGE" "$WORK/run/package.exe"
    wine_ "$W_RUN\\package.exe" /S /currentuser || fail "the package alone failed"
    CODE=0
    (cd "$WORK/run" && wine_ "$WITH_ENV" "LOCALAPPDATA=$user\\AppData\\Local" \
        "APPDATA=$user\\AppData\\Roaming" "TEMP=$user\\AppData\\Local\\Temp" \
        "TMP=$user\\AppData\\Local\\Temp" -- "$W_RUN\\Fendrake Setup.exe" --auto) || CODE=$?
    check_code "exit code" 0
    check_eq "result" "ok $folder" "$(cat "$u_user/AppData/Local/Temp/fendrake-setup-result.txt")"
    local unix="$u_user/AppData/Local/Programs/$NAME"
    cmp -s "$unix/$NAME.exe" "$PRODUCT_EXE" || fail "the installed executable is not the demo product"
    [ -f "$unix/Uninstall $NAME.exe" ] || fail "no uninstaller in $unix"
    # "reg query" prints through the console's code page, which turns U+2019
    # into "'"; an export is UTF-16.
    wine_ reg export "$PRODUCT_KEY" "$(win_path "$WORK")\\product.reg" /y >/dev/null
    local escaped=${folder//\\/\\\\}
    local exported
    exported=$(iconv -f UTF-16 -t UTF-8 "$WORK/product.reg" | tr -d '\r')
    grep -qxF "\"InstallLocation\"=\"$escaped\"" <<<"$exported" ||
        fail "InstallLocation is not $folder: [$(grep '^"InstallLocation"=' <<<"$exported" || true)]"
    rm -rf "$u_user"
}

# An install moved by hand to a folder whose name holds an accent, U+2019 and
# a character outside the Basic Multilingual Plane, with InstallLocation
# recorded there: the lookup's answer reaches the program as it is, so the
# update (and its version check) goes there and no second copy is made.
case_moved_install() {
    reset
    install_alone
    local name="José’s Tweaks 𝄞"
    local folder="C:\\Apps\\$name" unix="$U_DRIVE_C/Apps/$name"
    mkdir -p "$U_DRIVE_C/Apps"
    mv "$U_DEFAULT" "$unix"
    echo stale >"$unix/$NAME.exe"
    # Imported from a UTF-16 file: "reg add" would read the name through the
    # locale's character set.
    { printf '\xff\xfe'; printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\%s]\r\n"InstallLocation"="%s"\r\n' \
        "$KEY" "${folder//\\/\\\\}" | iconv -f UTF-8 -t UTF-16LE; } >"$WORK/moved.reg"
    wine_ reg import "$(win_path "$WORK")\\moved.reg" >/dev/null 2>&1 || fail "reg import failed"
    run_auto
    check_code "update's exit code" 0
    check_eq "update's result" "ok $folder" "$(result)"
    cmp -s "$unix/$NAME.exe" "$PRODUCT_EXE" || fail "the moved install was not updated"
    [ ! -e "$U_DEFAULT" ] || fail "a second copy was installed in $W_DEFAULT"
    wine_ reg export "$PRODUCT_KEY" "$(win_path "$WORK")\\product.reg" /y >/dev/null
    check_eq "InstallLocation as exported" "${folder//\\/\\\\}" "$(iconv -f UTF-16 -t UTF-8 "$WORK/product.reg" |
        tr -d '\r' | sed -n 's/^"InstallLocation"="\(.*\)"$/\1/p')"
}

# The moved install again with PowerShell's lockdown in force, as AppLocker
# or WDAC put it: the machine environment variable __PSLockdownPolicy=4,
# which PowerShell's Windows build reads from the registry, puts every
# inline script in Constrained Language Mode, where no script can set its
# output's encoding. The answer still comes back exact.
case_moved_install_locked_down() {
    local environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
    # The prefix's later cases run without it, whatever this one's outcome.
    trap "wine_ reg delete '$environment' /v __PSLockdownPolicy /f >/dev/null 2>&1 || true" EXIT
    wine_ reg add "$environment" /v __PSLockdownPolicy /t REG_SZ /d 4 /f >/dev/null
    check_eq "PowerShell's language mode" ConstrainedLanguage "$(wine_ "${SCRIPT_PROBE:?}" language)"
    case_moved_install
}

# A temporary folder the system names but that is gone (a cleaned-up %TEMP%,
# a Remote Desktop session's folder), as the program finds it before anything
# else runs (PowerShell, started later, would make it itself): made again when
# only its last level is missing and the folder above is this user's; inside
# another user's folder, or two levels down, nothing is made.
case_temp_folder_missing() {
    local parent=$WORK/session w_parent
    rm -rf "$parent"
    mkdir -p "$parent/mine" "$parent/others"
    chown nobody "$parent/others" || fail "the tier runs as root, to give a folder to another user"
    w_parent=$(win_path "$parent")
    local folder
    for folder in 'mine\Temp' 'others\Temp' 'mine\gone\Temp'; do
        check_eq "the temporary folder $folder" "$w_parent\\$folder" \
            "$(wine_ "$WITH_ENV" "TMP=$w_parent\\$folder" -- "${SCRIPT_PROBE:?}" temp)"
    done
    [ -d "$parent/mine/Temp" ] || fail "the missing temporary folder was not made"
    [ ! -e "$parent/others/Temp" ] || fail "a temporary folder was made in another user's folder"
    [ ! -e "$parent/mine/gone" ] || fail "a missing folder above the temporary folder was made"
    rm -rf "$parent"
}

paths
"case_$1"
echo "PASS: $1"
