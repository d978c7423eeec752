#!/usr/bin/env bash
# Runs the built setup program on this machine as a user would on Windows:
# a demo user area under ./demo stands in for the user's folders and registry,
# and the stand-ins answer for PowerShell and tasklist. Run it again and the
# second run updates the installation in place.
set -euo pipefail
build=$(readlink -f "${1:-build/linux}")
cd "$(dirname "$0")/../.."
area=$(pwd)/demo
mkdir -p "$area"/{LocalAppData,AppData,Temp,Registry}

export LOCALAPPDATA=$area/LocalAppData APPDATA=$area/AppData TMPDIR=$area/Temp
export FENDRAKE_REGISTRY=$area/Registry
export PATH=$build/standins/bin:$PATH

program="$build/src/Fendrake Setup.exe"
result=$TMPDIR/fendrake-setup-result.txt
product=$LOCALAPPDATA/Programs/Fendrake\ Tweaks/Fendrake\ Tweaks.exe
[ -e "$product" ] && what="Updating" || what="Installing"

# With a display the setup window opens; a person installs, updates and opens
# the demo product with the mouse. Without one the setup runs unattended.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && { [ -z "${DISPLAY:-}" ] || xdpyinfo >/dev/null 2>&1; }; then
  . tests/support/webkit-display.sh
  webkit_display_mode
  echo "Opening the setup window: \"$program\""
  set +e
  "$program"
  code=$?
  set -e
  echo "The window closed; exit code: $code"
  [ -e "$product" ] && echo "Fendrake Tweaks is installed in: $(dirname "$product")"
  exit "$code"
fi

echo "There is no display, so the setup runs unattended. To see the window without a"
echo "desktop, start a virtual display and run the demo on it:"
echo "  Xvfb :5 -screen 0 1280x800x24 & DISPLAY=:5 bash setup.sh demo"
echo "then click with xdotool, and look with 'DISPLAY=:5 import -window root window.png'"
echo "(ImageMagick's import, which 'bash setup.sh test' installs)."
echo "$what Fendrake Tweaks with: \"$program\" --auto"
set +e
"$program" --auto
code=$?
set -e

echo "Exit code: $code"
echo "Result file $result:"
echo "  $(cat "$result")"
if [ "$code" = 0 ]; then
  folder=$(sed 's/^ok //' "$result")
  echo "Fendrake Tweaks is installed in: $folder"
  echo "  $(find "$folder" -type f | wc -l) files, $(du -sh "$folder" | cut -f1)"
  echo "Start it with:"
  echo "  APPDATA='$APPDATA' '$folder/Fendrake Tweaks.exe'"
  echo "Run 'bash setup.sh demo' again to update it in place; remove ./demo to start over."
fi
exit "$code"
