#!/usr/bin/env bash
# Makes this run's throw-away Wine prefixes, for the Windows tests that need
# no prefix of their own, and the clean template the others copy:
#   make_prefix.sh WINE WINESERVER PREFIX [POWERSHELL_STANDIN TASKLIST_STANDIN]
# makes PREFIX.template and PREFIX, whose home is $HOME; with
# FENDRAKE_WINE_PREFIXES=N set, PREFIX1 .. PREFIXN instead, for tests that run
# side by side, each with a home of its own (home1 .. homeN beside them).
# Every prefix gets a Wine server that lives until stop_prefix.sh.
# The stand-ins take the place of the system folder's powershell.exe and
# tasklist.exe. Wine runs its own built-in program for a system program's name
# even when a real one is on disk there, so the prefix is told to prefer the
# files on disk for those two names.
set -euo pipefail
wine=$1 wineserver=$2 prefix=$3 powershell=${4:-} tasklist=${5:-}
# shellcheck source=copy_prefix.sh
source "$(dirname "${BASH_SOURCE[0]}")/copy_prefix.sh"
export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe,mscoree,mshtml=d
export HOME=${HOME:-$(dirname "$prefix")/home}

# A copy of the template with the stand-ins in place and its server started.
prepare() { # prefix home
  local prefix=$1 home=$2 name
  mkdir -p "$home"
  copy_prefix "$template" "$prefix" "$home"
  local system=$prefix/drive_c/windows/system32
  if [ -n "$powershell" ]; then
    # Replaced, not written into: the copy's program files are the template's.
    cp --remove-destination "$powershell" "$system/WindowsPowerShell/v1.0/powershell.exe"
    cp --remove-destination "$tasklist" "$system/tasklist.exe"
    for name in powershell.exe tasklist.exe; do
      WINEPREFIX=$prefix HOME=$home "$wine" reg add 'HKCU\Software\Wine\DllOverrides' \
        /v "$name" /d native /f >/dev/null
    done
  fi
  # One server for the whole run instead of one per program started; it is
  # ended by stop_prefix.sh.
  WINEPREFIX=$prefix "$wineserver" -w
  WINEPREFIX=$prefix "$wineserver" -p </dev/null >/dev/null 2>&1
  echo "Wine prefix ready: $prefix (home $home)"
}

prefixes=("$prefix") homes=("$HOME")
if [ -n "${FENDRAKE_WINE_PREFIXES:-}" ]; then
  prefixes=() homes=()
  for i in $(seq 1 "$FENDRAKE_WINE_PREFIXES"); do
    prefixes+=("$prefix$i")
    homes+=("$(dirname "$prefix")/home$i")
  done
fi

# wineboot is the slow part of a prefix: it runs once, into a clean template
# that the window tests copy for their private prefixes (x_session.sh), and
# this run's prefixes are copies of it too.
template=$prefix.template
for old in "$template" "$prefix" "$prefix"[0-9]*; do
  if [ -e "$old" ]; then WINEPREFIX=$old "$wineserver" -k 2>/dev/null || true; fi
done
rm -rf "$template" "$prefix" "$prefix"[0-9]*
# The homes of side-by-side prefixes start empty; a single prefix's is $HOME.
[ -z "${FENDRAKE_WINE_PREFIXES:-}" ] || rm -rf "${homes[@]}"
mkdir -p "$HOME"
WINEPREFIX=$template "$wine" wineboot -i >/dev/null 2>&1
WINEPREFIX=$template "$wineserver" -w
[ -n "$powershell" ] ||
  echo "No Win32 stand-ins built: the system folder keeps Wine's powershell.exe and tasklist.exe," \
    "which print nothing" >&2
for i in "${!prefixes[@]}"; do
  prepare "${prefixes[$i]}" "${homes[$i]}"
done
