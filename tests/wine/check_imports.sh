#!/usr/bin/env bash
# The program is a GUI-subsystem executable that imports system DLLs only:
# the C and C++ runtimes and winpthread are linked in, never needed beside it.
#   check_imports.sh OBJDUMP PROGRAM
set -euo pipefail
objdump=$1 program=$2
headers=$("$objdump" -p "$program")
grep -Eq '^Subsystem[[:space:]]+00000002' <<<"$headers" || {
    echo "not a GUI-subsystem program" >&2
    exit 1
}
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr '[:upper:]' '[:lower:]' | sort -u)
echo "imports:" $dlls
system='^(kernel32|user32|gdi32|shell32|advapi32|ole32|oleaut32|shlwapi|comctl32|version|msvcrt|ws2_32|bcrypt|ntdll|uxtheme|dwmapi)\.dll$'
bad=$(grep -Ev "$system" <<<"$dlls" || true)
if [ -n "$bad" ]; then
    echo "imports DLLs that are not the system's: $bad" >&2
    exit 1
fi
