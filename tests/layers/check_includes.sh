#!/usr/bin/env bash
# The program's layers include only downwards: names (the fixed names) and
# text <- platform <- engine, shell <- main; a system's half of the platform (platform/win32, posix) stays
# inside it but for the Windows headers the WebView2 backend is given. Prints
# every include that breaks this and fails when there is one.
set -euo pipefail
src=${1:?usage: check_includes.sh SRC_DIR}

declare -A allowed=(
    [names]="names"
    [text]="text"
    [platform]="names text platform"
    [engine]="names text platform engine"
    [shell]="names text platform shell"
    [main]="names text platform engine shell main"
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

# A system's half of the platform is private to the platform, except the few
# Windows headers that are its interface for the WebView2 backend: text in
# the system's UTF-16, system DLLs loaded from System32, a file held open
# against writing until it is loaded, an address opened with the user's own
# rights when the program runs elevated, the one COM holder.
windows_interface=" wide.h system_library.h held_file.h desktop_shell.h com.h "
while IFS=: read -r file line include; do
    header=$(sed -E 's/^#include "platform\/(win32|posix)\/([^"]+)".*/\2/' <<<"$include")
    if [[ "$file" == "$src/shell/webview2/"* && "$include" == *'"platform/win32/'* &&
          "$windows_interface" == *" $header "* ]]; then
        continue
    fi
    echo "$file:$line: includes a system's half of the platform: $include"
    status=1
done < <(grep -rnE '^#include "platform/(win32|posix)/' "$src" --exclude-dir=platform || true)
exit $status
