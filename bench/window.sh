#!/usr/bin/env bash
# The window's figures (never pass or fail), on a virtual display of its own:
#   - time from process start to the page shown, median of 5, against
#     Debian's WebKitGTK MiniBrowser showing the same page from files, the
#     two started by turns (goal: at most 0.8 times MiniBrowser's);
#   - peak resident memory while idle on the start step: the program's own
#     process, and with the web view's helper processes;
#   - the Linux binary's size.
#   bash bench/window.sh [BUILD_DIR]     (default build/linux, built if needed)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(readlink -f "${1:-build/linux}")
runs=5
minibrowser=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
work=$(mktemp -d /tmp/fendrake-window-bench.XXXXXX)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The watcher (window_first_paint.cpp) is built with the program.
first_paint=$build/bench/bench_window_first_paint
if [ ! -x "$build/src/Fendrake Setup.exe" ] || [ ! -x "$first_paint" ]; then
  [ -f "$build/CMakeCache.txt" ] || cmake --preset linux >/dev/null
  cmake --build "$build" --target fendrake_setup standins page_bundle bench_window_first_paint \
    -j2 >/dev/null
fi

for ((n = 90; n < 200; n++)); do
  [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=:$n
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  break
done
xdpyinfo >/dev/null 2>&1 || { echo "bench: no virtual display" >&2; exit 1; }

# The page from files for MiniBrowser: the asset table's bundle unpacked.
mkdir -p "$work/page"
for f in "$build"/page-bundle/*.br; do
  brotli -d -c "$f" >"$work/page/$(basename "$f" .br)"
done

area() {
  rm -rf "$work/area" && mkdir -p "$work/area"/{L,A,T,R}
  export LOCALAPPDATA=$work/area/L APPDATA=$work/area/A TMPDIR=$work/area/T
  export FENDRAKE_REGISTRY=$work/area/R PATH=$build/standins/bin:$PATH
}
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

once() { # once FILE COMMAND...: one run's milliseconds appended to FILE
  local file=$1
  shift
  area
  "$first_paint" -- "$@" >>"$file" 2>>"$work/watcher.log" || echo "  (a run of $1 failed)"
  sleep 0.5
}

echo "== Time from process start to the page shown (median of $runs, ms; load $(cut -d' ' -f1 /proc/loadavg), $(nproc) cores)"
# By turns, so that a change in the machine's load falls on both alike.
: >"$work/ours"
: >"$work/theirs"
for ((i = 0; i < runs; i++)); do
  once "$work/ours" "$build/src/Fendrake Setup.exe"
  once "$work/theirs" "$minibrowser" "file://$work/page/index.html"
done
ours=$(median <"$work/ours")
theirs=$(median <"$work/theirs")
echo "  Fendrake Setup: $ours   (runs: $(paste -sd' ' "$work/ours"))"
echo "  MiniBrowser:    $theirs   (runs: $(paste -sd' ' "$work/theirs"))"
awk -v a="$ours" -v b="$theirs" 'BEGIN { r = a / b; printf "  ratio %.2f (goal: at most 0.80): %s\n", r, (r <= 0.8 ? "met" : "NOT met") }'
echo "  the watcher's own CPU time per run: $(sed -n 's/.*: \([0-9]*\) ms of CPU time.*/\1/p' "$work/watcher.log" | paste -sd' ') ms"

echo "== Peak resident memory, idle on the start step"
area
"$build/src/Fendrake Setup.exe" >/dev/null 2>&1 &
app=$!
pids+=("$app")
sleep 6
hwm() { sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$1/status" 2>/dev/null || echo 0; }
own=$(hwm "$app")
helpers=0
for child in $(pgrep -P "$app"); do helpers=$((helpers + $(hwm "$child"))); done
echo "  the program's process: $((own / 1024)) MiB; with the web view's helper processes: $(((own + helpers) / 1024)) MiB"
kill "$app"

echo "== The Linux binary"
size=$(stat -c %s "$build/src/Fendrake Setup.exe")
package=$(stat -c %s "$build/standins/bin/standin-package" 2>/dev/null || echo 0)
echo "  $size bytes ($((size / 1024)) KiB), of which the carried stand-in package $package bytes;"
echo "  without debug information: $(strip -o "$work/stripped" "$build/src/Fendrake Setup.exe" && stat -c %s "$work/stripped") bytes"
