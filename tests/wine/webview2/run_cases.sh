#!/usr/bin/env bash
# Runs each case of the runtime double's program in its own process, in one
# private Wine prefix on a private Xvfb display; fails when any case fails.
# The cases are the ones the program lists (`--list`), or those named.
#   run_cases.sh WINE WEBVIEW_DOUBLE_EXE FOLDER [CASE...]
set -uo pipefail
WINE=$1 PROGRAM=$2 FOLDER=$3
shift 3
WINESERVER=$(dirname "$WINE")/wineserver
[ -x "$WINESERVER" ] || WINESERVER=wineserver
source "$(dirname "$0")/../window/x_session.sh"
start_session "$FOLDER"
keep_server
# Nothing may reach the desktop's browser, whatever the program asks for. A
# crash ends its case at once: Wine's debugger would wait on the display.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winebrowser.exe=d;winedbg.exe=d"
cp "$PROGRAM" "$FOLDER/webview_double.exe"

cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
  listed=$("$WINE" "$FOLDER/webview_double.exe" --list </dev/null | tr -d '\r')
  status=$?
  mapfile -t cases <<<"$listed"
  if [ "$status" -ne 0 ] || [ -z "$listed" ]; then
    echo "FAILED: the program did not list its cases (status $status, listed: '$listed')"
    exit 1
  fi
fi

# A case passes when it ends with status 0 and its last line is its verdict
# "CASE: passed". The verdict also stands when the status is 137: once a
# process's last thread has gone, the wineserver gives its Unix side about
# half a second to end and then sends SIGKILL, which a loaded machine (a window
# process closing its X display) sometimes overruns. The Windows exit code is
# lost then, but every check had already run and printed its line.
failed=()
for case in "${cases[@]}"; do
  echo "== $case"
  "$WINE" "$FOLDER/webview_double.exe" "$case" >"$FOLDER/$case.log" 2>&1 </dev/null
  status=$?
  tr -d '\r' <"$FOLDER/$case.log"
  verdict=$(tr -d '\r' <"$FOLDER/$case.log" | tail -n 1)
  if [ "$verdict" = "$case: passed" ] && [ "$status" -eq 137 ]; then
    echo "     (ended by Wine's SIGKILL after its verdict; the verdict stands)"
  elif [ "$verdict" != "$case: passed" ] || [ "$status" -ne 0 ]; then
    failed+=("$case (status $status, last line '$verdict')")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]} (of ${#cases[@]} cases)"
  exit 1
fi
echo "all ${#cases[@]} cases passed"
