#!/usr/bin/env bash
# Makes this run's throw-away Wine prefixes, for the Windows tests that need
# no prefix of their own, and the clean template the others copy:
#   make_prefix.sh WINE WINESERVER PREFIX TOOLS [TASKLIST_STANDIN]
# makes PREFIX.template and PREFIX, whose home is $HOME; with
# FENDRAKE_WINE_PREFIXES=N set, PREFIX1 .. PREFIXN instead, for tests that run
# side by side, each with a home of its own (home1 .. homeN beside them).
# Every prefix gets a Wine server that lives until stop_prefix.sh, and a
# desktop process; with FENDRAKE_DESKTOP_USER set to tests/wine/desktop_user.exe
# that desktop is kept in use for the whole run.
#
# The template holds the real PowerShell from TOOLS (build/tools, filled by
# `bash setup.sh test`): PowerShell 7's Windows half, from the pwsh tier's
# tool package, compiled ahead of time for win-x64 (win-powershell/), as the
# system folder's WindowsPowerShell\v1.0\powershell.exe, on a win-x64 .NET
# laid out from NuGet's runtime packs (win-dotnet/) as
# C:\Program Files\dotnet. Both are hard links to the build's files, which
# Wine only reads, as are the .dll and .exe files of the prefixes' copies
# (copy_prefix.sh).
# Which of Wine's own built-in programs or the file on disk runs is set per
# name: the template runs Wine's own powershell.exe (which prints nothing),
# so that the window tests' copies of it start no .NET; this run's prefixes
# run the files on disk, for powershell.exe and for tasklist.exe, which the
# stand-in replaces (Wine's own prints nothing).
set -euo pipefail
wine=$1 wineserver=$2 prefix=$3 tools=$4 tasklist=${5:-}
# shellcheck source=copy_prefix.sh
source "$(dirname "${BASH_SOURCE[0]}")/copy_prefix.sh"
# wineboot alone runs with mscoree off, so that it asks for no Mono; the
# prefixes' programs need it on, for the .NET's IL-only files.
export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe,mscoree,mshtml=d
export HOME=${HOME:-$(dirname "$prefix")/home}
unset DISPLAY WAYLAND_DISPLAY

fail() {
  echo "make_prefix.sh: $*" >&2
  exit 1
}

# The one folder a pattern matches.
only() { # what pattern...
  local what=$1
  shift
  [ $# -eq 1 ] && [ -d "$1" ] || fail "not one $what ($*): \`bash setup.sh test\` installs it"
  echo "$1"
}
shopt -s nullglob
engine=$(only "PowerShell compiled for Windows" "$tools"/win-powershell)
[ -f "$engine/.compiled" ] || fail "$engine is not complete: \`bash setup.sh test\` compiles it"
core=$(only ".NET runtime pack" "$tools"/win-dotnet/packages/microsoft.netcore.app.runtime.win-x64/*/runtimes/win-x64)
desktop=$(only ".NET desktop runtime pack" \
  "$tools"/win-dotnet/packages/microsoft.windowsdesktop.app.runtime.win-x64/*/runtimes/win-x64)
core_lib=$(only "framework in $core" "$core"/lib/net*)
desktop_lib=$(only "framework in $desktop" "$desktop"/lib/net*)
shopt -u nullglob
dotnet_version=$(basename "$(dirname "$(dirname "$core")")")

# Hard links where the file system allows, copies elsewhere.
link_tree() { # from to
  mkdir -p "$2"
  cp -al "$1/." "$2/" 2>/dev/null || cp -a "$1/." "$2/"
}

# The .NET as its installer lays it out (the host's resolver, then each
# shared framework), and the engine in place of Wine's powershell.exe.
lay_out_powershell() { # prefix
  local dotnet="$1/drive_c/Program Files/dotnet" folder
  local home="$1/drive_c/windows/system32/WindowsPowerShell/v1.0"
  mkdir -p "$dotnet/host/fxr/$dotnet_version"
  ln "$core/native/hostfxr.dll" "$dotnet/host/fxr/$dotnet_version/" 2>/dev/null ||
    cp "$core/native/hostfxr.dll" "$dotnet/host/fxr/$dotnet_version/"
  folder="$dotnet/shared/Microsoft.NETCore.App/$dotnet_version"
  link_tree "$core_lib" "$folder"
  link_tree "$core/native" "$folder"
  rm -f "$folder/hostfxr.dll"
  folder="$dotnet/shared/Microsoft.WindowsDesktop.App/$dotnet_version"
  link_tree "$desktop_lib" "$folder"
  link_tree "$desktop/native" "$folder"
  rm -f "$home/powershell.exe"
  link_tree "$engine" "$home"
  rm -f "$home/.compiled"
  # The program host finds its application (pwsh.dll) by the name built into
  # it, not by its own file name.
  mv "$home/pwsh.exe" "$home/powershell.exe"
}

# The desktop process, started with none of the tests' handles. Wine starts
# it on a process's first window call otherwise, and it inherits that
# process's standard error: PowerShell makes one, with its standard error on
# the program's pipe.
start_desktop() { # prefix home
  (WINEPREFIX=$1 HOME=$2 WINEDLLOVERRIDES=winemenubuilder.exe,mshtml=d \
    setsid "$wine" explorer.exe /desktop </dev/null >/dev/null 2>&1 &)
}

# A copy of the template with the tasklist stand-in in place, Wine told to
# run the files on disk, and its server and desktop started.
prepare() { # prefix home
  local prefix=$1 home=$2 name
  mkdir -p "$home"
  copy_prefix "$template" "$prefix" "$home"
  # One server for the whole run instead of one per program started (which
  # would end with each program, and turn away the next one started in that
  # moment); it is ended by stop_prefix.sh. Its system programs outlive the
  # program that starts them, with that program's output: they are started
  # from one with none, so that they hold none of the test's pipes.
  WINEPREFIX=$prefix "$wineserver" -p </dev/null >/dev/null 2>&1
  WINEPREFIX=$prefix HOME=$home "$wine" cmd /c exit </dev/null >/dev/null 2>&1
  local system=$prefix/drive_c/windows/system32
  # Replaced, not written into: the copy's program files are the template's.
  [ -z "$tasklist" ] || cp --remove-destination "$tasklist" "$system/tasklist.exe"
  for name in powershell.exe tasklist.exe; do
    WINEPREFIX=$prefix HOME=$home "$wine" reg add 'HKCU\Software\Wine\DllOverrides' \
      /v "$name" /d native /f >/dev/null
  done
  start_desktop "$prefix" "$home"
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
lay_out_powershell "$template"
# Wine would run the file on disk, now a real program; the template's copies
# for the window tests keep Wine's own.
WINEPREFIX=$template "$wine" reg add 'HKCU\Software\Wine\DllOverrides' /v powershell.exe \
  /d builtin /f >/dev/null
WINEPREFIX=$template "$wineserver" -w
[ -n "$tasklist" ] ||
  echo "No tasklist stand-in built: the system folder keeps Wine's tasklist.exe, which prints nothing" >&2
for i in "${!prefixes[@]}"; do
  prepare "${prefixes[$i]}" "${homes[$i]}"
done

# The desktop process of each prefix runs before the tests start.
desktop_running() { # prefix
  local pid
  for pid in $(pgrep -f 'explorer.exe /desktop'); do
    grep -qxzF "WINEPREFIX=$1" "/proc/$pid/environ" 2>/dev/null && return 0
  done
  return 1
}
# One that has not come after 30 s (a busy machine) is started again, twice
# at most.
await_desktop() { # prefix home
  local tries waited
  for tries in 1 2 3; do
    [ "$tries" = 1 ] || start_desktop "$1" "$2"
    for waited in $(seq 300); do
      desktop_running "$1" && return 0
      sleep 0.1
    done
    echo "make_prefix.sh: no desktop process in $1 after 30 s; starting it again" >&2
  done
  ps -o pid=,etimes=,args= -p "$(pgrep -d, -f .)" | sed 's/^/  /' >&2
  fail "no desktop process in $1 after three starts (the processes above were running)"
}
for i in "${!prefixes[@]}"; do
  await_desktop "${prefixes[$i]}" "${homes[$i]}"
  # Wine closes a desktop a moment after the last program that used it has
  # gone, once the desktop has served a program of its own (the unit tier's
  # desktop-shell case starts one through the desktop's folder view), and
  # the next window call starts a new one holding its caller's standard
  # error. A user of the desktop for the prefix's whole life, started once
  # the desktop runs and with none of the tests' handles, keeps it open.
  if [ -n "${FENDRAKE_DESKTOP_USER:-}" ]; then
    (WINEPREFIX=${prefixes[$i]} HOME=${homes[$i]} setsid "$wine" "$FENDRAKE_DESKTOP_USER" \
      </dev/null >/dev/null 2>&1 &)
  fi
done
