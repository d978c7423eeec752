#!/usr/bin/env bash
# The program is a GUI-subsystem executable that imports known system DLLs only:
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
# Only the loader's known DLLs (the KnownDLLs of Windows 10 and later, which
# always come from the system's own copy): any other name in the import table
# is looked for first in the program's own folder, before main can restrict
# the search, so a DLL dropped beside the program in a Downloads folder would
# run inside it. Every other system DLL is loaded at run time from the system
# folder alone.
known='^(advapi32|clbcatq|combase|comdlg32|coml2|difxapi|gdi32|gdiplus|imagehlp|imm32|kernel32|kernelbase|msctf|msvcrt|normaliz|nsi|ntdll|ole32|oleaut32|psapi|rpcrt4|sechost|setupapi|shcore|shell32|shlwapi|user32|wldap32|ws2_32)\.dll$'
bad=$(grep -Ev "$known" <<<"$dlls" || true)
if [ -n "$bad" ]; then
    echo "imports DLLs that the loader may look for beside the program: $bad" >&2
    exit 1
fi
