#!/usr/bin/env bash
# The windowed program under Wine, which has no WebView2 runtime: the task
# dialog "Error" shows the missing-runtime text with its link, Enter dismisses
# it, the program ends with the failure status and its one line on standard
# error, and it wrote nothing outside the temporary folder. DLLs planted
# beside it under the names of the system DLLs it loads are not loaded.
#   missing_runtime.sh WINE SETUP_EXE DIALOG_READER_EXE FOLDER MARKER_DLL MARKER_CONTROL
set -euo pipefail
WINE=$1 SETUP=$2 READER=$3 FOLDER=$4 MARKER_DLL=$5 MARKER_CONTROL=$6
WINESERVER=$(dirname "$WINE")/wineserver
[ -x "$WINESERVER" ] || WINESERVER=wineserver
source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/../planted_dlls.sh"
start_session "$FOLDER"

mkdir -p "$FOLDER/cwd" "$FOLDER/control"
check_control "$MARKER_DLL" "$MARKER_CONTROL" "$FOLDER/control"
cp "$SETUP" "$FOLDER/cwd/Fendrake Setup.exe"
plant_markers "$MARKER_DLL" "$FOLDER/cwd"
cp "$READER" "$FOLDER/reader.exe"
# What earlier runs left: the web view's folder of a process that has ended
# goes; a folder whose name is not the program's stays.
temp=$(find "$WINEPREFIX/drive_c/users" -maxdepth 2 -type d -name Temp -print -quit)
[ -n "$temp" ] || fail "no temporary folder in the prefix"
mkdir -p "$temp/Fendrake-Setup-webview-999990-00112233aabbccdd/data" "$temp/Fendrake-Setup-webview-kept"
echo planted >"$temp/Fendrake-Setup-webview-999990-00112233aabbccdd/WebView2Loader.dll"
touch "$FOLDER/before"
sleep 1 # file times in whole seconds on some file systems

(cd "$FOLDER/cwd" && WINEDLLOVERRIDES=$(planted_overrides) \
  exec "$WINE" "Fendrake Setup.exe" >"$FOLDER/stdout" 2>"$FOLDER/stderr") &
program=$!
dialog=$(wait_for_window "Error" 60)
if [ -z "$dialog" ]; then
  check_no_markers "$FOLDER/cwd"
  fail "no window titled Error appeared"
fi
import -window root "$FOLDER/dialog.png"
"$WINE" "$FOLDER/reader.exe" Error | tr -d '\r' >"$FOLDER/dialog.txt"
cat "$FOLDER/dialog.txt"

link="https://developer.microsoft.com/microsoft-edge/webview2/"
expected="Could not find the WebView2 Runtime.  Make sure it is installed or download it from <a href=\"$link\">$link</a>  You may have it installed on another user account, but it is not available for this one."
grep -qxF "SysLink: $expected" "$FOLDER/dialog.txt" || fail "the dialog's text is not the expected one"

# Enter presses the dialog's OK button.
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key Return
status=0
for i in $(seq 1 200); do
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$program" 2>/dev/null && fail "the program did not end after Enter"
wait "$program" || status=$?
echo "exit status $status"
[ "$status" -ne 0 ] || fail "the program ended with success"
stderr=$(tr -d '\r' <"$FOLDER/stderr")
echo "$stderr"
[[ "$stderr" == "Fendrake Setup couldn’t start: "* ]] || fail "standard error is not the start failure line"
[ "$(wc -l <"$FOLDER/stderr")" -eq 1 ] || fail "more than one line on standard error"
[ ! -s "$FOLDER/stdout" ] || fail "the program wrote to standard output"

check_no_markers "$FOLDER/cwd"

# Written since the start: only under the user's temporary folder (and the
# prefix's own registry files, which are Wine's, not the program's).
"$WINESERVER" -w 2>/dev/null || true
written=$(find "$WINEPREFIX/drive_c" "$FOLDER/cwd" -newer "$FOLDER/before" \
  \( -type f -o -type l \) ! -path "$temp/*" | sort || true)
if [ -n "$written" ]; then
  echo "$written"
  fail "files were written outside the temporary folder"
fi
# The web view's loader folder of this run was removed when the start failed.
left=$(find "$temp" -maxdepth 1 -name 'Fendrake-Setup-webview-*' -printf '%f\n')
[ "$left" = "Fendrake-Setup-webview-kept" ] || fail "web view folders left in the temporary folder: $left"
echo "missing runtime: dialog, Enter, failure status and nothing written outside the temporary folder"
