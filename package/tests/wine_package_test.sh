#!/usr/bin/env bash
# The demo package, the demo product, the Win32 tasklist stand-in and the
# program's scripts in the real PowerShell on their own, under Wine, in one
# throw-away prefix that the "prepare" case copies from the run's booted
# template (which holds the real PowerShell) and the others reuse (CTest runs
# them in order, one at a time).
#
#   wine_package_test.sh <case>
#
# Settings come from CTest's environment:
#   WORK            folder for the prefix, its home folder and logs
#   TEMPLATE        the run's booted prefix (tests/wine/make_prefix.sh)
#   PACKAGE         the demo NSIS package
#   PRODUCT_EXE     the demo product as built
#   SCRIPT_PROBE    runs one of the program's scripts as the program does
#   TASKLIST_STANDIN the Win32 tasklist stand-in
#   PRODUCT_BYTES   what the product's 94 files add up to
#   KEY             the package's key name
#   VERSION         the carried version
#   WINE, WINESERVER the Wine loader and server
set -euo pipefail

for v in WORK TEMPLATE PACKAGE PRODUCT_EXE SCRIPT_PROBE TASKLIST_STANDIN PRODUCT_BYTES KEY VERSION WINE \
    WINESERVER; do
    [ -n "${!v:-}" ] || {
        echo "$v is not set" >&2
        exit 2
    }
done

export WINEPREFIX=$WORK/prefix
# Wine links the prefix's Desktop and Documents to $HOME: a home of its own
# keeps the shortcuts the package makes out of the real user's desktop.
export HOME=$WORK/home
export WINEDEBUG=-all
# No menu entries in the host, no prompts for Gecko. mscoree stays on: the
# prefix's PowerShell runs on .NET, whose IL-only files need it.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mshtml=d"
unset DISPLAY WAYLAND_DISPLAY

TASKLIST='C:\windows\system32\tasklist.exe'

# shellcheck source=../../tests/wine/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/wine/checks.sh"
# shellcheck source=../../tests/wine/copy_prefix.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/wine/copy_prefix.sh"

# Starts the prefix's server and its system programs from a program with no
# output of its own: they outlive the program that started them, and must
# not hold the test's output open after it ends.
start_server() {
    wine_ cmd /c exit </dev/null >/dev/null 2>&1
}

# The desktop process, started with none of the test's handles: Wine would
# otherwise start it on PowerShell's first window call, and it would hold
# PowerShell's standard error (the script runner's pipe) open.
start_desktop() {
    (setsid "$WINE" explorer.exe /desktop </dev/null >/dev/null 2>&1 &)
}

# Paths of this prefix's user, found once by "prepare"; and a server ready.
load_paths() {
    # shellcheck source=/dev/null
    source "$WORK/paths.env"
    start_server
}

# ---------------------------------------------------------------- helpers


reset_product() {
    wine_ reg delete "$UNINSTALL_KEY" /f >/dev/null 2>&1 || true
    wine_ reg delete "$PRODUCT_KEY" /f >/dev/null 2>&1 || true
    rm -rf "$U_PROGRAMS/$NAME" "$U_DRIVE_C/Apps" "$U_APPDATA/$NAME" "$U_DRIVE_C/blocked"
    rm -f "$U_START_MENU/$NAME.lnk" "$U_DESKTOP/$NAME.lnk"
}

install_package() { # -> exit code of the package
    local code=0
    wine_ "$U_WORK_WIN\\package.exe" /S /currentuser || code=$?
    return $code
}

# The product's files in a folder: count, folder count and bytes, the
# uninstaller left out.
check_product_files() { # unix folder
    local folder=$1 files folders bytes
    [ -f "$folder/$NAME.exe" ] || fail "no $NAME.exe in $folder"
    [ -f "$folder/Uninstall $NAME.exe" ] || fail "no uninstaller in $folder"
    files=$(find "$folder" -type f ! -name "Uninstall $NAME.exe" | wc -l)
    folders=$(find "$folder" -type d | wc -l)
    bytes=$(find "$folder" -type f ! -name "Uninstall $NAME.exe" -printf '%s\n' | awk '{s+=$1} END {print s}')
    check_eq "product files" 94 "$files"
    check_eq "folders, the install folder included" 7 "$folders"
    check_eq "product bytes" "$PRODUCT_BYTES" "$bytes"
    cmp -s "$folder/$NAME.exe" "$PRODUCT_EXE" || fail "the installed executable differs from the build's"
}

# Both registry records exactly as the contract's table says, for a folder.
check_records() { # windows folder
    local folder=$1 kib
    kib=$(printf '0x%x' $((PRODUCT_BYTES / 1024)))
    local expected
    expected=$(sort <<EOF
DisplayIcon|REG_SZ|$folder\\$NAME.exe,0
DisplayName|REG_SZ|$NAME $VERSION
DisplayVersion|REG_SZ|$VERSION
EstimatedSize|REG_DWORD|$kib
NoModify|REG_DWORD|0x1
NoRepair|REG_DWORD|0x1
QuietUninstallString|REG_SZ|"$folder\\Uninstall $NAME.exe" /currentuser /S
UninstallString|REG_SZ|"$folder\\Uninstall $NAME.exe" /currentuser
EOF
    )
    check_eq "uninstall entry" "$expected" "$(reg_values "$UNINSTALL_KEY")"
    check_eq "product key" "InstallLocation|REG_SZ|$folder" \
        "$(reg_values "$PRODUCT_KEY" | grep '^InstallLocation|')"
}

# Runs one of the program's scripts as the program does; what came back
# goes to $OUT.
# Wine reads a program's arguments in the locale's character set: UTF-8.
script() { # lookup | record FOLDER | version FILE
    OUT=$(LC_ALL=C.UTF-8 wine_ "$SCRIPT_PROBE" "$@") || fail "script_probe $1 exited with $?"
}

tasklist_product() {
    wine_ "$TASKLIST" /FI "IMAGENAME eq $NAME.exe" /FO CSV /NH | tr -d '\r'
}

now_ms() { date +%s%3N; }

# The uninstaller copies itself to the temporary folder and carries on from
# there after the started process has ended; its last step removes the
# product key.
uninstall() { # windows folder
    wine_ "$1\\Uninstall $NAME.exe" /currentuser /S
    local waited=0
    while key_exists "$PRODUCT_KEY"; do
        sleep 0.2
        waited=$((waited + 1))
        [ $waited -lt 150 ] || fail "the uninstaller did not finish"
    done
}

# ---------------------------------------------------------------- cases

case_prepare() {
    "$WINESERVER" -k 2>/dev/null || true
    rm -rf "$WORK"
    mkdir -p "$WORK/home"
    copy_prefix "$TEMPLATE" "$WINEPREFIX" "$HOME"
    start_server

    local local_app_data app_data profile work_win
    local_app_data=$(wine_ cmd /c echo %LOCALAPPDATA% | tr -d '\r')
    app_data=$(wine_ cmd /c echo %APPDATA% | tr -d '\r')
    profile=$(wine_ cmd /c echo %USERPROFILE% | tr -d '\r')
    work_win=$(wine_ winepath -w "$WORK" 2>/dev/null | tr -d '\r')
    cat >"$WORK/paths.env" <<EOF
W_LOCALAPPDATA='$local_app_data'
U_PROGRAMS='$(unix_path "$local_app_data\\Programs")'
U_APPDATA='$(unix_path "$app_data")'
U_START_MENU='$(unix_path "$app_data\\Microsoft\\Windows\\Start Menu\\Programs")'
U_DESKTOP='$(unix_path "$profile\\Desktop")'
U_DRIVE_C='$(unix_path 'C:\')'
U_SYSTEM32='$(unix_path 'C:\windows\system32')'
U_WORK_WIN='$work_win'
EOF
    load_paths
    cp "$PACKAGE" "$WORK/package.exe"

    # The tasklist stand-in replaces the system folder's program (Wine's own
    # prints nothing), and Wine is told to run it and the template's real
    # PowerShell, the files on disk, rather than its own built-in programs.
    # (Replaced, not written into: the copy's program files are the template's.)
    cp --remove-destination "$TASKLIST_STANDIN" "$U_SYSTEM32/tasklist.exe"
    wine_ reg add 'HKCU\Software\Wine\DllOverrides' /v powershell.exe /d native /f >/dev/null
    wine_ reg add 'HKCU\Software\Wine\DllOverrides' /v tasklist.exe /d native /f >/dev/null
    check_eq "tasklist stand-in in place" \
        "INFO: No tasks are running which match the specified criteria." "$(tasklist_product)"
}

case_cleanup() {
    "$WINESERVER" -k 2>/dev/null || true
}

# /S /currentuser with no records: the default folder (Wine's known folder
# for the user's program files is missing, so this is the fallback
# %LOCALAPPDATA%\Programs), both records, files, uninstaller, shortcuts.
case_fresh_install() {
    load_paths
    reset_product
    install_package || fail "the package exited with $?"
    local folder="$W_LOCALAPPDATA\\Programs\\$NAME"
    check_product_files "$U_PROGRAMS/$NAME"
    check_records "$folder"
    [ -f "$U_START_MENU/$NAME.lnk" ] || fail "no Start-menu shortcut"
    [ -f "$U_DESKTOP/$NAME.lnk" ] || fail "no desktop shortcut"

    # A second run is an update into the same folder.
    install_package || fail "the second run exited with $?"
    check_product_files "$U_PROGRAMS/$NAME"
    check_records "$folder"
}

# InstallLocation of the product key decides the folder and stays; an empty
# one does not count.
case_install_location() {
    load_paths
    reset_product
    local folder='C:\Apps\Fendrake Tweaks'
    wine_ reg add "$PRODUCT_KEY" /v InstallLocation /d "$folder" /f >/dev/null
    install_package || fail "the package exited with $?"
    check_product_files "$U_DRIVE_C/Apps/$NAME"
    [ ! -e "$U_PROGRAMS/$NAME" ] || fail "the default folder was made too"
    check_records "$folder"

    reset_product
    wine_ reg add "$PRODUCT_KEY" /v InstallLocation /d "" /f >/dev/null
    install_package || fail "the package exited with $?"
    check_product_files "$U_PROGRAMS/$NAME"
    check_records "$W_LOCALAPPDATA\\Programs\\$NAME"
}

# A folder that cannot be made, and a switch the package does not take:
# non-zero exit codes, and no uninstall entry.
case_failures() {
    load_paths
    reset_product
    echo "a file, not a folder" >"$U_DRIVE_C/blocked"
    wine_ reg add "$PRODUCT_KEY" /v InstallLocation /d 'C:\blocked\Fendrake Tweaks' /f >/dev/null
    local code=0
    install_package || code=$?
    [ "$code" -ne 0 ] || fail "the package reported success into a folder it could not make"
    ! key_exists "$UNINSTALL_KEY" || fail "an uninstall entry after a failed install"

    reset_product
    code=0
    wine_ "$U_WORK_WIN\\package.exe" /S /allusers || code=$?
    [ "$code" -ne 0 ] || fail "/allusers reported success"
    [ ! -e "$U_PROGRAMS/$NAME" ] || fail "/allusers installed something"
}

# The uninstaller removes files, shortcuts and both keys; a file the user
# added stays, with the folders that hold it.
case_uninstall() {
    load_paths
    reset_product
    install_package || fail "the package exited with $?"
    local folder="$W_LOCALAPPDATA\\Programs\\$NAME"
    local quiet
    quiet=$(reg_values "$UNINSTALL_KEY" | sed -n 's/^QuietUninstallString|REG_SZ|//p')
    uninstall "$folder"
    [ -n "$quiet" ] || fail "no QuietUninstallString"
    [ ! -e "$U_PROGRAMS/$NAME" ] || fail "the install folder is still there: $(find "$U_PROGRAMS/$NAME")"
    [ ! -e "$U_START_MENU/$NAME.lnk" ] || fail "the Start-menu shortcut is still there"
    [ ! -e "$U_DESKTOP/$NAME.lnk" ] || fail "the desktop shortcut is still there"
    ! key_exists "$UNINSTALL_KEY" || fail "the uninstall entry is still there"
    ! key_exists "$PRODUCT_KEY" || fail "the product key is still there"

    install_package || fail "the package exited with $?"
    echo "mine" >"$U_PROGRAMS/$NAME/data/notes.txt"
    uninstall "$folder"
    check_eq "what is left" "$U_PROGRAMS/$NAME/data/notes.txt" "$(find "$U_PROGRAMS/$NAME" -type f)"
}

# The installed product shows in tasklist and quits within a second of the
# signal file appearing, consuming it; with the knob it ignores the signal.
case_product_quits() {
    load_paths
    reset_product
    install_package || fail "the package exited with $?"
    local exe="$W_LOCALAPPDATA\\Programs\\$NAME\\$NAME.exe"
    local log="$WORK/demo.log" signal="$U_APPDATA/$NAME/quit-for-update"
    rm -f "$log"
    mkdir -p "$U_APPDATA/$NAME"
    env FENDRAKE_DEMO_LOG="$U_WORK_WIN\\demo.log" "$WINE" "$exe" &
    local runner=$! waited=0
    until grep -q '^started ' "$log" 2>/dev/null; do
        sleep 0.1
        waited=$((waited + 1))
        [ $waited -lt 200 ] || fail "the product did not start"
    done
    local pid line
    pid=$(sed -n 's/^started //p' "$log")
    line=$(tasklist_product)
    check_eq "tasklist line" "\"$NAME.exe\",\"$pid\",\"Console\",\"1\",\"10,000 K\"" "$line"

    local start
    start=$(now_ms)
    printf 1 >"$signal"
    until grep -q "^quit $pid" "$log"; do
        sleep 0.05
        [ $(($(now_ms) - start)) -lt 5000 ] || fail "the product did not quit"
    done
    local took=$(($(now_ms) - start))
    echo "the product quit $took ms after the signal"
    [ $took -le 1000 ] || fail "the product took $took ms to quit"
    wait $runner || fail "the product exited with $?"
    [ ! -e "$signal" ] || fail "the signal file is still there"
    check_eq "tasklist after" "INFO: No tasks are running which match the specified criteria." \
        "$(tasklist_product)"

    # Told to ignore the signal, it keeps running and ends by itself later.
    # A product that honours the signal deletes it as it quits; one that
    # quits by its own timer leaves it. The signal is written only once the
    # product has started (its start-up deletes an old one), and the timer is
    # long enough that it looks at the signal several times (every 200 ms)
    # before it ends.
    local exit_after=5000 launched
    rm -f "$log"
    launched=$(now_ms)
    env FENDRAKE_DEMO_LOG="$U_WORK_WIN\\demo.log" FENDRAKE_DEMO_NEVER_QUIT=1 \
        FENDRAKE_DEMO_EXIT_AFTER_MS=$exit_after "$WINE" "$exe" &
    runner=$!
    until grep -q '^started ' "$log" 2>/dev/null; do
        sleep 0.1
        [ $(($(now_ms) - launched)) -lt 20000 ] || fail "the product did not start"
    done
    pid=$(sed -n 's/^started //p' "$log")
    printf 1 >"$signal"
    local left=$((exit_after - ($(now_ms) - launched)))
    [ $left -ge 1000 ] ||
        fail "the product took so long to start that only $left ms of its $exit_after ms were left to look at the signal"
    until grep -q "^quit $pid" "$log"; do
        sleep 0.1
        [ $(($(now_ms) - launched)) -lt $((exit_after + 20000)) ] || fail "the product did not end by itself"
    done
    wait $runner || fail "the product exited with $?"
    [ -e "$signal" ] || fail "the signal file is gone: the product honoured it although told not to"
    rm -f "$signal"
}

# On a display (Xvfb) the product shows its window and a tray icon; Quit in
# the icon's menu ends it. Wine draws the tray as a small window of its own
# ("Wine System Tray"); there is no window manager, so the product's window
# is moved off the tray before the icon is clicked.
case_product_tray() {
    load_paths
    "$WINESERVER" -k 2>/dev/null || true
    "$WINESERVER" -w
    rm -f "$WORK/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
    XVFB=$!
    local waited=0
    trap 'kill $XVFB 2>/dev/null; "$WINESERVER" -k 2>/dev/null || true' EXIT
    until [ -s "$WORK/display" ]; do
        sleep 0.1
        waited=$((waited + 1))
        [ $waited -lt 100 ] || fail "Xvfb did not start"
    done
    export DISPLAY=":$(cat "$WORK/display")"
    start_server # the system tray belongs to the server's desktop, on this display

    local log="$WORK/tray.log" exe
    rm -f "$log"
    exe=$(wine_ winepath -w "$PRODUCT_EXE" 2>/dev/null | tr -d '\r')
    env FENDRAKE_DEMO_LOG="$U_WORK_WIN\\tray.log" "$WINE" "$exe" &
    local runner=$!
    local window tray menu=""
    window=$(timeout 30 xdotool search --sync --name '^Fendrake Tweaks$') ||
        fail "no product window within 30 s"
    window=${window%%$'\n'*}
    tray=$(timeout 30 xdotool search --sync --name '^Wine System Tray$') ||
        fail "no tray icon within 30 s"
    tray=${tray%%$'\n'*}
    # The menu: a window of the product's with no name, larger than a pixel.
    # The tray may show before the icon is in it, and Wine may place the
    # product's window again after it is first shown: move, raise and click
    # again until the menu opens.
    for _ in $(seq 20); do
        sleep 0.5
        xdotool windowmove "$window" 400 300 windowraise "$tray"
        sleep 0.2
        xdotool mousemove --window "$tray" 10 10 click 3
        sleep 0.5
        menu=$(xwininfo -root -tree | grep '(has no name): ("fendrake tweaks.exe"' |
            grep -v ' 1x1+' || true)
        menu=${menu%%$'\n'*}
        [ -z "$menu" ] || break
    done
    if [ -z "$menu" ]; then
        import -window root "$WORK/tray-failure.png" 2>/dev/null || true
        fail "no menu on a right click on the tray icon (screen: $WORK/tray-failure.png)"
    fi
    local x y
    read -r x y < <(sed -E 's/.* [0-9]+x[0-9]+\+([0-9-]+)\+([0-9-]+) .*/\1 \2/' <<<"$menu")
    xdotool mousemove $((x + 20)) $((y + 10))
    sleep 0.3
    xdotool click 1
    waited=0
    until grep -q '^quit ' "$log" 2>/dev/null; do
        sleep 0.1
        waited=$((waited + 1))
        [ $waited -lt 100 ] || fail "Quit in the tray menu did not end the product"
    done
    wait $runner || fail "the product exited with $?"
}

# InstallLocation of the product key, read from an export: "reg query"
# prints through the console's code page, an export is UTF-16.
install_location() {
    wine_ reg export "$PRODUCT_KEY" "$U_WORK_WIN\\product.reg" /y >/dev/null
    iconv -f UTF-16 -t UTF-8 "$WORK/product.reg" | tr -d '\r' |
        sed -n 's/^"InstallLocation"="\(.*\)"$/\1/p' | sed 's/\\\\/\\/g'
}

# The program's scripts, through its own runner, answered by the real
# PowerShell from the records the package wrote into Wine's registry and from
# the installed executable's version resource. A folder named with both
# apostrophes, an accent and a character outside the Basic Multilingual Plane
# goes in through the literals and comes back unchanged.
case_scripts() {
    load_paths
    start_desktop
    reset_product
    install_package || fail "the package exited with $?"
    local folder="$W_LOCALAPPDATA\\Programs\\$NAME"
    script lookup
    check_eq "lookup" "$folder" "$OUT"
    script version "$folder\\$NAME.exe"
    check_eq "product version" "$VERSION.0" "$OUT"

    local name="It's José’s Tweaks 𝄞"
    script record "C:\\Apps\\$name"
    check_eq "record's output" "" "$OUT"
    check_eq "recorded folder" "C:\\Apps\\$name" "$(install_location)"
    script lookup
    check_eq "lookup after the record" "C:\\Apps\\$name" "$OUT"
    mkdir -p "$U_DRIVE_C/Apps/$name"
    cp "$PRODUCT_EXE" "$U_DRIVE_C/Apps/$name/$NAME.exe"
    script version "C:\\Apps\\$name\\$NAME.exe"
    check_eq "product version in that folder" "$VERSION.0" "$OUT"
}

# tasklist's knobs on Windows: the log of what it was asked, bare LF line
# ends, extra text first.
case_tasklist_standin() {
    load_paths
    env FENDRAKE_TASKLIST_LOG="$U_WORK_WIN\\tasklist.log" FENDRAKE_TASKLIST_LF=1 \
        FENDRAKE_TASKLIST_EXTRA='first\n' "$WINE" "$TASKLIST" /FI "IMAGENAME eq $NAME.exe" \
        /FO CSV /NH >"$WORK/tasklist.out"
    check_eq "output" "$(printf 'first\nINFO: No tasks are running which match the specified criteria.\n' | od -An -tx1)" \
        "$(od -An -tx1 <"$WORK/tasklist.out")"
    check_eq "log" "\"/FI\" \"IMAGENAME eq $NAME.exe\" \"/FO\" \"CSV\" \"/NH\"" "$(cat "$WORK/tasklist.log")"
    rm -f "$WORK/tasklist.log"
    local code=0
    wine_ "$TASKLIST" /FO LIST >/dev/null 2>&1 || code=$?
    check_eq "wrong arguments" 1 "$code"
}

"case_${1:?usage: wine_package_test.sh <case>}"
