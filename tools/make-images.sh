#!/usr/bin/env bash
# Remakes the page's pictures and the program's icons from the drawings in
# tools/art/: ui/logo.png (512 x 512 RGBA), ui/app.jpg (1440 x 590 JPEG) and
# icons/32x32.png, icons/128x128.png, icons/icon.ico (16 to 256 px).
# Needs Debian's chromium and imagemagick; run tools/make-font.sh first, the
# product picture uses the page's font.
set -euo pipefail
cd "$(dirname "$0")/.."
art=$PWD/tools/art
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

render() { # html width height out.png [extra chromium flags]
    local html=$1 w=$2 h=$3 out=$4
    shift 4
    chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --user-data-dir="$tmp/profile" --hide-scrollbars --allow-file-access-from-files \
        --virtual-time-budget=3000 --window-size="$w,$h" --screenshot="$out" "$@" \
        "file://$html" 2>/dev/null >/dev/null
    [[ $(identify -format '%wx%h' "$out") == "${w}x$h" ]] || {
        echo "render of $html is not ${w}x$h" >&2
        exit 1
    }
}

render "$art/logo.html" 512 512 "$tmp/logo.png" --default-background-color=00000000
# The logo is stored without PNG's own compression (level 0, its rows still
# filtered): the program carries every page file Brotli-compressed, and Brotli
# packs the filtered pixels some 22 KB smaller than it packs the deflated PNG.
convert "$tmp/logo.png" -strip -define png:color-type=6 -define png:compression-level=0 \
    -define png:compression-filter=1 -define png:compression-strategy=0 PNG32:ui/logo.png

render "$art/app.html" 1440 590 "$tmp/app.png"
convert "$tmp/app.png" -strip -colorspace sRGB -type TrueColor -sampling-factor 4:2:0 \
    -quality 86 ui/app.jpg

convert ui/logo.png -filter Lanczos -resize 32x32 -strip PNG32:icons/32x32.png
convert ui/logo.png -filter Lanczos -resize 128x128 -strip PNG32:icons/128x128.png
convert ui/logo.png -filter Lanczos -define icon:auto-resize=256,128,64,48,32,24,16 icons/icon.ico
bash "$(dirname "$0")/png-icon.sh" icons/icon.ico

for f in ui/logo.png ui/app.jpg icons/32x32.png icons/128x128.png icons/icon.ico; do
    echo "$f: $(stat -c %s "$f") bytes"
done
