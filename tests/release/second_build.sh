#!/usr/bin/env bash
# A second clean build of the `windows` preset, later and in another folder:
# the source tree is copied to WORK/source (without its build folders) and
# only the three shipped outputs are built there, each compiled afresh.
#   second_build.sh
# Settings from CTest's environment: SOURCE (the source folder), FIRST (its
# windows build folder), WORK (where the second build goes).
set -euo pipefail
for v in SOURCE FIRST WORK; do
    [ -n "${!v:-}" ] || {
        echo "$v is not set" >&2
        exit 2
    }
done
second=$WORK/source
rm -rf "$WORK"
mkdir -p "$second/build/windows"
tar -C "$SOURCE" --exclude=./build --exclude=./.git --exclude=node_modules \
    --exclude=./tests/page/artifacts --exclude=./tests/window/artifacts -cf - . |
    tar -C "$second" -xf -

# The build settings that change the outputs, as the first build has them.
# The fetched SDK and Brotli sources come along, so that configuring needs no
# network; SOURCE_DATE_EPOCH is the first build's. A page tool built elsewhere
# (FENDRAKE_PAGEPROC_PREBUILT) is used again: it is run afresh, and the bytes it
# makes are compared with the rest.
settings=()
for name in FENDRAKE_CARRIED_VERSION FENDRAKE_EXPECTED_INSTALLED_SIZE FENDRAKE_DEMO_PRODUCT_SIZE \
    FENDRAKE_WEBVIEW2_VERSION FENDRAKE_BROTLI_DEBIAN_VERSION FENDRAKE_PAGEPROC_PREBUILT; do
    value=$(sed -n "s/^$name:[A-Z]*=//p" "$FIRST/CMakeCache.txt")
    [ -z "$value" ] || settings+=("-D$name=$value")
done
mkdir -p "$second/build/windows/webview2-sdk" "$second/build/deps"
cp -a "$FIRST/webview2-sdk/packages" "$second/build/windows/webview2-sdk/"
cp -a "$SOURCE/build/deps/brotli" "$second/build/deps/"
epoch=$(sed -n 's/^FENDRAKE_SOURCE_DATE_EPOCH:INTERNAL=//p' "$FIRST/CMakeCache.txt")

# Every object compiled here, none taken from a compiler cache.
export CCACHE_DISABLE=1
cd "$second"
SOURCE_DATE_EPOCH=$epoch cmake --preset windows "${settings[@]}" >"$WORK/configure.log" 2>&1 || {
    cat "$WORK/configure.log"
    exit 1
}
cmake --build --preset windows --target fendrake_setup demo_package demo_product \
    >"$WORK/build.log" 2>&1 || {
    tail -n 50 "$WORK/build.log"
    exit 1
}
echo "second build in $second/build/windows"
