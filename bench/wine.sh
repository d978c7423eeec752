#!/usr/bin/env bash
# Figures of the Windows program under Wine (never pass/fail):
#   bash bench/wine.sh
# Needs the windows build (cmake --preset windows; cmake --build --preset
# windows). Uses a prefix of its own in build/windows/bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
build=$repo/build/windows
out=$build/bench
setup="$build/src/Fendrake Setup.exe"
package=$(ls "$build"/package/Fendrake-Tweaks-*-Setup.exe)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
# mscoree stays on: the prefix's PowerShell runs on .NET (tests/wine/make_prefix.sh).
export WINEPREFIX=$out/prefix WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe,mshtml=d
export HOME=$out/home
mkdir -p "$out"

# The bench programs (bench/CMakeLists.txt) are built with the program.
[ -f "$build/CMakeCache.txt" ] || cmake --preset windows >/dev/null
cmake --build --preset windows --target fendrake_setup fendrake_setup_no_window \
    bench_package_write bench_peak_private_memory >/dev/null
package_write_bench=$build/bench/bench_package_write.exe
peak_private_memory=$build/bench/bench_peak_private_memory.exe

bash tests/wine/make_prefix.sh "$wine" "$wineserver" "$WINEPREFIX" "$repo/build/tools" \
    "$build/tests/standins/tasklist.exe" >/dev/null
trap '"$wineserver" -k 2>/dev/null || true' EXIT
w() { "$wine" "$@" </dev/null; }
win_path() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
local_app_data=$(w cmd /c echo %LOCALAPPDATA% | tr -d '\r')
programs=$("$wine" winepath -u "$local_app_data\\Programs" 2>/dev/null | tr -d '\r')
uninstall_all() {
    w reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\{3E8A61D2-5C0F-4B97-A6D4-81F2C7B9E035}' /f >/dev/null 2>&1 || true
    w reg delete 'HKCU\Software\{3E8A61D2-5C0F-4B97-A6D4-81F2C7B9E035}' /f >/dev/null 2>&1 || true
    rm -rf "$programs/Fendrake Tweaks"
}
ms() { date +%s%3N; }

echo "== Size, the package left out (goals: at most 800,000 bytes with the window, 524,288 (0.5 MiB) without)"
# Without the window: the same program with the shell that has none
# (bench/wine/no_window_shell.cpp), a target built for this figure only.
no_window="$build/src/fendrake_setup_no_window.exe"
size=$(stat -c %s "$setup") pkg=$(stat -c %s "$package") bare=$(stat -c %s "$no_window")
echo "Fendrake Setup.exe $size bytes, package $pkg bytes"
goal() { if (($1 <= $2)); then echo met; else echo NOT met; fi; }
echo "with the window:    $((size - pkg)) bytes, goal $(goal $((size - pkg)) 800000)"
echo "without the window: $((bare - pkg)) bytes, goal $(goal $((bare - pkg)) 524288)"
echo "== Where the bytes with the window come from (input sections by origin, from the link map)"
bash bench/link_map_origins.sh "$build/src/fendrake_setup.map" | grep -v 'the carried package'

echo "== Unattended install against the package alone (fresh installs, best of 3)"
best_setup=999999 best_package=999999
for _ in 1 2 3; do
    uninstall_all
    t=$(ms); w "$(win_path "$setup")" --auto >/dev/null 2>&1 || echo "setup failed"; t=$(($(ms) - t))
    ((t < best_setup)) && best_setup=$t
    uninstall_all
    t=$(ms); w "$(win_path "$package")" /S /currentuser >/dev/null 2>&1 || echo "package failed"; t=$(($(ms) - t))
    ((t < best_package)) && best_package=$t
done
echo "setup --auto $best_setup ms, package alone $best_package ms, overhead $((best_setup - best_package)) ms"

echo "== Package write against CopyFileW of the same bytes"
mkdir -p "$out/scratch"
w "$(win_path "$package_write_bench")" "$(win_path "$package")" "$(win_path "$out/scratch")" 5 | tr -d '\r'
head -c 145608050 /dev/urandom >"$out/scratch/large.bin"
echo "(a 145,608,050-byte file, the real package's size)"
w "$(win_path "$package_write_bench")" "$(win_path "$out/scratch/large.bin")" "$(win_path "$out/scratch")" 3 | tr -d '\r'
rm -rf "$out/scratch"

echo "== Peak private memory during --auto"
uninstall_all
w "$(win_path "$peak_private_memory")" "$(win_path "$setup")" --auto | tr -d '\r'
