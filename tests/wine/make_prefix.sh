#!/usr/bin/env bash
# Makes this run's throw-away Wine prefix, shared by the Windows tests that
# need no prefix of their own, and the clean template the others copy:
#   make_prefix.sh WINE WINESERVER PREFIX [POWERSHELL_STANDIN TASKLIST_STANDIN]
# The stand-ins take the place of the system folder's powershell.exe and
# tasklist.exe. Wine runs its own built-in program for a system program's name
# even when a real one is on disk there, so the prefix is told to prefer the
# files on disk for those two names.
set -euo pipefail
wine=$1 wineserver=$2 prefix=$3 powershell=${4:-} tasklist=${5:-}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe,mscoree,mshtml=d
export HOME=${HOME:-$(dirname "$prefix")/home}

# wineboot is the slow part of a prefix: it runs once, into a clean template
# that the window tests copy for their private prefixes (x_session.sh), and
# this run's shared prefix is a copy of it too.
template=$prefix.template
for old in "$prefix" "$template"; do
  WINEPREFIX=$old "$wineserver" -k 2>/dev/null || true
done
rm -rf "$prefix" "$template"
mkdir -p "$(dirname "$prefix")" "$HOME"
WINEPREFIX=$template "$wine" wineboot -i >/dev/null 2>&1
WINEPREFIX=$template "$wineserver" -w
cp -a "$template" "$prefix"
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
