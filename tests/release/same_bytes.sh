#!/usr/bin/env bash
# The second build's shipped files are byte for byte the first build's:
#   same_bytes.sh <first build> <second build>
# For a file that differs it shows how many bytes differ, the first of them
# (file offset, first build's byte, second build's byte) and the PE section
# each falls in.
set -euo pipefail
first=$1 second=$2
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
files=("src/Fendrake Setup.exe" "package/Fendrake-Tweaks-${VERSION:?}-Setup.exe"
       "package/product/Fendrake Tweaks.exe")

# Where a file offset lies: the PE headers, a section (from the section
# table; sections with no bytes in the file skipped), or the data appended
# after the image (an NSIS package keeps its compressed files there).
section_at() { # file offset (from 0)
    local idx name size vma lma off rest first=-1
    while read -r idx name size vma lma off rest; do
        [[ $idx =~ ^[0-9]+$ ]] && ((16#$off > 0)) || continue
        ((first < 0 || 16#$off < first)) && first=$((16#$off))
        if (($2 >= 16#$off && $2 < 16#$off + 16#$size)); then
            echo "$name"
            return
        fi
    done < <("$objdump" -h "$1")
    if (($2 < first)); then echo "the PE headers"; else echo "the data after the image"; fi
}

failed=0
for file in "${files[@]}"; do
    a=$first/$file b=$second/$file
    if cmp -s "$a" "$b"; then
        echo "same:    $file ($(stat -c %s "$a") bytes)"
        continue
    fi
    failed=1
    echo "DIFFERS: $file ($(stat -c %s "$a") and $(stat -c %s "$b") bytes)"
    diffs=$(cmp -l "$a" "$b" 2>/dev/null || true)
    echo "  $(wc -l <<<"$diffs") differing bytes in the common length; the first ones:"
    head -n 16 <<<"$diffs" | while read -r offset x y; do
        # cmp counts from 1 and prints the bytes in octal.
        printf '    offset %d: 0x%02x -> 0x%02x in %s\n' $((offset - 1)) $((8#$x)) $((8#$y)) \
            "$(section_at "$a" $((offset - 1)))"
    done
done
exit $failed
