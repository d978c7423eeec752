#!/usr/bin/env bash
# Runs every benchmark and prints its figures and whether each goal is met.
# Never part of the tests' pass or fail. Run from anywhere:
#   bash setup.sh bench        (installs missing packages first)
#   bash bench/run.sh
# Builds in build/bench/ only: standin/ (the stand-ins), large/ (the program
# with a 145,608,050-byte package built in, and the bench tools, bench/ there).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
out=$repo/build/bench
scratch=$out/scratch
package_bytes=145608050
mkdir -p "$out"
trap 'rm -rf "$scratch"' EXIT

say() { printf '\n== %s\n' "$*"; }

# Runs a build step quietly; its output is shown only when it fails.
quietly() {
  local log
  log=$(mktemp)
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "bench: build step failed: $*" >&2
    exit 1
  fi
  rm -f "$log"
}

say "Fendrake Setup benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'); load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "  (figures only: never part of the tests' pass or fail)"

say "Building (build/bench/standin, build/bench/large)"
# The stand-ins are built exactly as the tests build them.
quietly cmake -S . -B "$out/standin" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFENDRAKE_TESTS=OFF
quietly cmake --build "$out/standin" --target standins -j2
standins=$out/standin/standins/bin
installed_size=$(sed -n 's/^FENDRAKE_STANDIN_PRODUCT_BYTES:STRING=//p' "$out/standin/CMakeCache.txt")

# The bench package: the stand-in package padded with random bytes to the
# real package's size. It still runs (the loader ignores bytes past the
# program's segments) and installs the demo product as usual.
package=$out/bench-package.exe
if [ ! -e "$package" ] || [ "$standins/standin-package" -nt "$package" ]; then
  size=$(stat -c %s "$standins/standin-package")
  cp "$standins/standin-package" "$package.part"
  head -c $((package_bytes - size)) /dev/urandom >>"$package.part"
  chmod 755 "$package.part"
  mv "$package.part" "$package"
fi

quietly cmake -S . -B "$out/large" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFENDRAKE_TESTS=OFF \
  -DFENDRAKE_PACKAGE="$package" -DFENDRAKE_EXPECTED_INSTALLED_SIZE="$installed_size"
quietly cmake --build "$out/large" -j2
large=$out/large
bench=$large/bench
program="$large/src/Fendrake Setup.exe"
echo "  program: $program ($(stat -c %s "$program") bytes)"

rm -rf "$scratch"
mkdir -p "$scratch"

say "1. Writing the package: write step vs cp, 7 rounds, page cache warm"
"$bench/bench_write" "$package" "$scratch/write" 7 || echo "  (a run failed)"

say "2. Peak private memory of 'Fendrake Setup.exe --auto' with the 146 MB package"
area=$scratch/memory
mkdir -p "$area"/{LocalAppData,AppData,Temp,Registry}
(
  export LOCALAPPDATA=$area/LocalAppData APPDATA=$area/AppData TMPDIR=$area/Temp
  export FENDRAKE_REGISTRY=$area/Registry FENDRAKE_PACKAGE_PACE_MS=0
  export PATH=$standins:$PATH
  "$bench/bench_memory" "$program" || true
  echo "  result file: $(cat "$TMPDIR/fendrake-setup-result.txt" 2>/dev/null || echo '(none)')"
  folder="$LOCALAPPDATA/Programs/Fendrake Tweaks"
  [ -d "$folder" ] && echo "  installed: $(find "$folder" -type f | wc -l) files, $(du -sb "$folder" | cut -f1) bytes"
)

say "3. Engine overhead: run_install against a package that sleeps 2 s"
"$bench/bench_overhead" "$standins" "$bench/shim" "$bench/bench_sleep_package" \
  "$scratch/overhead" 5 2000 || echo "  (a run failed)"

say "4. The window: time to the page shown against MiniBrowser, idle memory, binary size"
bash bench/window.sh || echo "  (the window bench failed)"
