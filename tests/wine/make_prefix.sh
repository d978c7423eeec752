#!/usr/bin/env bash
# Makes this run's throw-away Wine prefix, shared by every Windows test:
#   make_prefix.sh WINE WINESERVER PREFIX [POWERSHELL_STANDIN TASKLIST_STANDIN]
# The stand-ins take the place of the system folder's powershell.exe and
# tasklist.exe. Wine runs its own built-in program for a system program's name
# even when a real one is on disk there, so the prefix is told to prefer the
# files on disk for those two names.
set -euo pipefail
wine=$1 wineserver=$2 prefix=$3 powershell=${4:-} tasklist=${5:-}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

"$wineserver" -k 2>/dev/null || true
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
"$wine" wineboot -i >/dev/null 2>&1
"$wineserver" -w
system=$prefix/drive_c/windows/system32
if [ -n "$powershell" ]; then
  cp "$powershell" "$system/WindowsPowerShell/v1.0/powershell.exe"
  cp "$tasklist" "$system/tasklist.exe"
  for name in powershell.exe tasklist.exe; do
    "$wine" reg add 'HKCU\Software\Wine\DllOverrides' /v "$name" /d native /f >/dev/null
  done
else
  echo "No Win32 stand-ins built: the system folder keeps Wine's powershell.exe and tasklist.exe," \
    "which print nothing" >&2
fi
# One server for the whole run instead of one per program started; it is
# ended by stop_prefix.sh.
"$wineserver" -w
"$wineserver" -p </dev/null >/dev/null 2>&1
echo "Wine prefix ready: $prefix"
