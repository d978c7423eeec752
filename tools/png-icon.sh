#!/usr/bin/env bash
# Rewrites an icon file with each of its sizes stored as a PNG entry (Windows
# Vista and later read them), pixel for pixel the same as before: a 32-bit
# bitmap entry is several times larger than the PNG of the same pixels.
#   png-icon.sh <icon.ico>
set -euo pipefail
ico=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
png=(-strip -define png:compression-level=9 -define png:compression-filter=1
     -define png:compression-strategy=0)

count=$(identify "$ico" | wc -l)
for ((i = 0; i < count; i++)); do
    # The smaller of two filter choices: "sub" suits the large sizes less.
    convert "$ico[$i]" "${png[@]}" "PNG32:$tmp/$i.png"
    convert "$ico[$i]" "${png[@]}" -define png:compression-filter=5 "PNG32:$tmp/$i-b.png"
    (($(stat -c %s "$tmp/$i-b.png") < $(stat -c %s "$tmp/$i.png"))) && mv "$tmp/$i-b.png" "$tmp/$i.png"
    [ "$(convert "$ico[$i]" -depth 8 rgba:- | sha256sum)" = \
      "$(convert "$tmp/$i.png" -depth 8 rgba:- | sha256sum)" ] || {
        echo "entry $i would not keep its pixels" >&2
        exit 1
    }
done

le() { # value, bytes: little-endian bytes on standard output
    local v=$1 n=$2
    for ((; n > 0; n--, v >>= 8)); do printf "\\$(printf '%03o' $((v & 255)))"; done
}
{
    le 0 2; le 1 2; le "$count" 2
    offset=$((6 + 16 * count))
    for ((i = 0; i < count; i++)); do
        size=$(identify -format '%w' "$tmp/$i.png") bytes=$(stat -c %s "$tmp/$i.png")
        le $((size & 255)) 1; le $((size & 255)) 1 # 256 is written as 0
        le 0 1; le 0 1; le 1 2; le 32 2; le "$bytes" 4; le "$offset" 4
        offset=$((offset + bytes))
    done
    for ((i = 0; i < count; i++)); do cat "$tmp/$i.png"; done
} >"$tmp/icon.ico"
mv "$tmp/icon.ico" "$ico"
