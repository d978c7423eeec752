#!/usr/bin/env bash
# The program's layers include only downwards: text <- platform <- engine,
# shell <- main. Prints every include that runs back up (or sideways between
# engine and shell) and fails when there is one.
set -euo pipefail
src=${1:?usage: check_includes.sh SRC_DIR}

declare -A allowed=(
    [text]="text"
    [platform]="text platform"
    [engine]="text platform engine"
    [shell]="text platform shell"
    [main]="text platform engine shell main"
)

status=0
for layer in "${!allowed[@]}"; do
    [ -d "$src/$layer" ] || continue
    while IFS=: read -r file line include; do
        target=$(sed -E 's/^#include "([^"/]+)(\/.*)?".*/\1/' <<<"$include")
        if [[ "$target" == *.* && "$include" != *"/"* ]]; then
            continue # a file of the same folder, or a generated one beside it
        fi
        if [[ " ${allowed[$layer]} " != *" $target "* ]]; then
            echo "$file:$line: $layer includes $target: $include"
            status=1
        fi
    done < <(grep -rnE '^#include "' "$src/$layer" || true)
done
exit $status
