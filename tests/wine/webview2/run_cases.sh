#!/usr/bin/env bash
# Runs each case of the runtime double's program in its own process, in one
# private Wine prefix on a private Xvfb display; fails when any case fails.
#   run_cases.sh WINE WEBVIEW_DOUBLE_EXE FOLDER CASE...
set -uo pipefail
WINE=$1 PROGRAM=$2 FOLDER=$3
shift 3
WINESERVER=$(dirname "$WINE")/wineserver
[ -x "$WINESERVER" ] || WINESERVER=wineserver
source "$(dirname "$0")/../window/x_session.sh"
start_session "$FOLDER"
# Nothing may reach the desktop's browser, whatever the program asks for.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winebrowser.exe=d"
cp "$PROGRAM" "$FOLDER/webview_double.exe"

failed=()
for case in "$@"; do
  echo "== $case"
  "$WINE" "$FOLDER/webview_double.exe" "$case" >"$FOLDER/$case.log" 2>&1 </dev/null
  status=$?
  tr -d '\r' <"$FOLDER/$case.log"
  [ "$status" -eq 0 ] || failed+=("$case (status $status)")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all ${#@} cases passed"
