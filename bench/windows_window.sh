#!/usr/bin/env bash
# The Windows window's figures (never part of the tests' pass or fail):
#   1. the size of "Fendrake Setup.exe" minus the package it carries, with the
#      WebView2 backend (goal: at most 800,000 bytes), and the part of it that is the
#      carried WebView2 loader;
#   2. the time from starting the windowed program under Wine (no WebView2
#      runtime there) to the missing-runtime dialog being on screen, median of
#      5 runs in a warm prefix, polled every 10 ms from the X side.
# Builds the `windows` preset's program in build/windows; runs in build/bench/window.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
out=$repo/build/bench/window
mkdir -p "$out"

cmake --preset windows >/dev/null
cmake --build --preset windows --target fendrake_setup >/dev/null
exe="$repo/build/windows/src/Fendrake Setup.exe"
package=$(sed -n '/\.incbin "/{s/.*\.incbin "\(.*\)".*/\1/p;q}' build/windows/src/package_bytes.S)
loader=$(sed -n '/\.incbin "/{s/.*\.incbin "\(.*\)".*/\1/p;q}' build/windows/src/webview2_loader_bytes.S)
exe_bytes=$(stat -c %s "$exe")
package_bytes=$(stat -c %s "$package")
loader_bytes=$(stat -c %s "$loader")
program=$((exe_bytes - package_bytes))
echo "== 1. Fendrake Setup.exe without its package"
echo "  program file $exe_bytes bytes, package $package_bytes bytes"
echo "  program minus package: $program bytes ($(awk -v b=$program 'BEGIN{printf "%.2f", b/1048576}') MiB), of which the carried WebView2 loader $loader_bytes bytes"
# What a release would ship: the same file without its symbol table.
"${MINGW_STRIP:-x86_64-w64-mingw32-strip}" -o "$out/stripped.exe" "$exe"
stripped=$(($(stat -c %s "$out/stripped.exe") - package_bytes))
echo "  stripped, minus package: $stripped bytes ($(awk -v b=$stripped 'BEGIN{printf "%.2f", b/1048576}') MiB)"
if ((stripped <= 800000)); then echo "  goal (at most 800,000 bytes): met"; else echo "  goal (at most 800,000 bytes): NOT met"; fi

echo "== 2. Start to the missing-runtime dialog under Wine"
WINE=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$WINE" ] || WINE=/usr/lib/wine/wine64
WINESERVER=$(dirname "$WINE")/wineserver
[ -x "$WINESERVER" ] || WINESERVER=wineserver
source tests/wine/window/x_session.sh
start_session "$out/session"
cp "$exe" "$out/session/setup.exe"
times=()
for run in 1 2 3 4 5; do
  start=$(date +%s%N)
  "$WINE" "$out/session/setup.exe" 2>/dev/null &
  pid=$!
  id=""
  while [ -z "$id" ]; do
    id=$(xdotool search --onlyvisible --name '^Error$' 2>/dev/null || true)
    id=${id%%$'\n'*} # the first window found
    [ -n "$id" ] || sleep 0.01
  done
  ms=$((($(date +%s%N) - start) / 1000000))
  times+=("$ms")
  echo "  run $run: $ms ms"
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  xdotool key Return
  wait "$pid" || true
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
echo "  median: $median ms (Wine's own process start included)"
