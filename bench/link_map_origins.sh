#!/usr/bin/env bash
# Where a linked Windows program's bytes come from, read from the linker's map
# (GNU ld -Map): the sizes of the input sections kept in the image, summed by
# origin, largest first. Header-only libraries (nlohmann/json) count with the
# project's objects that use them.
#   link_map_origins.sh <program.map>
set -euo pipefail
map=$1

# Origin of one input file as the map names it.
awk '
function origin(file,    member, lib) {
    member = file; lib = file
    if (match(file, /\(.*\)$/)) {
        member = substr(file, RSTART + 1, RLENGTH - 2)
        lib = substr(file, 1, RSTART - 1)
    }
    sub(/.*\//, "", lib)
    if (lib == "libstdc++.a") {
        if (member ~ /cp-demangle|vterminate|eh_term_handler/) return "libstdc++ terminate handler and demangler"
        if (member ~ /^(cow-)?(fs_|path|dir|ops)/) return "libstdc++ filesystem"
        if (member ~ /floating_from_chars|floating_to_chars/) return "libstdc++ from_chars/to_chars (floating)"
        if (member ~ /locale|codecvt|ctype|facets|messages|monetary|numeric|time_members|collate|c\+\+locale/) return "libstdc++ locale"
        if (member ~ /ios|stream|streambuf|basic_file|stdio|globals_io|compatibility/) return "libstdc++ streams"
        return "libstdc++ other"
    }
    if (lib ~ /^libgcc/) return "libgcc (unwinder, helpers)"
    if (lib ~ /^libwinpthread/) return "winpthread"
    if (lib ~ /^lib(mingw|msvcrt|moldname)/ || lib ~ /^crt.*\.o$/ || file ~ /mingw32\/lib\//) return "mingw-w64 C runtime and import stubs"
    if (lib == "libfendrake_brotlidec.a") return "Brotli decoder (its dictionary left out)"
    if (lib == "libfendrake_assets.a") return "page files (asset table)"
    if (file ~ /dll stuff/) return "import tables"
    if (file ~ /package_bytes/) return "the carried package"
    if (file ~ /loader_bytes/) return "carried WebView2Loader.dll"
    if (file ~ /resources\.rc/) return "resources (icon, version, manifest)"
    if (lib ~ /^libfendrake_/) { sub(/\.a$/, "", lib); return "project: " lib }
    if (file ~ /CMakeFiles/) return "project: program objects"
    return "other: " lib
}
/^Linker script and memory map/ { in_map = 1; next }
!in_map { next }
# An input section: " .name  0xADDRESS  0xSIZE  file", the name on a line of
# its own when it is long.
/^ [.][^ ]*$/ { pending = 1; next }
{
    if (pending && $1 ~ /^0x/ && $2 ~ /^0x/ && NF >= 3) { size = $2; $1 = ""; $2 = "" }
    else if ($1 ~ /^[.]/ && $2 ~ /^0x/ && $3 ~ /^0x/ && NF >= 4) { size = $3; $1 = ""; $2 = ""; $3 = "" }
    else { pending = 0; next }
    pending = 0
    file = $0; sub(/^ +/, "", file)
    bytes = 0
    hex = tolower(substr(size, 3))
    for (i = 1; i <= length(hex); i++) bytes = bytes * 16 + index("0123456789abcdef", substr(hex, i, 1)) - 1
    if (bytes > 0) total[origin(file)] += bytes
}
END { for (o in total) printf "%10d  %s\n", total[o], o }
' "$map" | sort -rn
