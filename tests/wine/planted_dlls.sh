# Planted DLLs, for the Wine tests: sourced, not run. Needs WINE and fail().
#
# The names of the system DLLs that the program loads and that are not the
# loader's known DLLs: these are the ones Windows would look for beside the
# program, or in the current folder, if the program let it. "version" is not
# among them although Windows does not know it either: Wine's own user32
# imports it (Windows' does not), so under Wine a planted version.dll loads
# into every program before its first line runs.
PLANTED_DLLS=(dwmapi bcrypt comctl32 uxtheme WebView2Loader)
# The DLLs the demo package's stub imports (objdump -p): comctl32 among the
# names above, the rest known DLLs, which Windows never looks for beside a
# program, so no override makes Wine look for them either.
PACKAGE_IMPORTS=(advapi32 comctl32 gdi32 kernel32 ole32 shell32 user32)

# WINEDLLOVERRIDES that make Wine look for these names on disk first, as
# Windows does, on top of the settings already in the environment. A program
# that crashes on a planted DLL ends at once instead of waiting in Wine's
# debugger.
planted_overrides() {
    local names
    names=$(IFS=,; echo "${PLANTED_DLLS[*]}")
    echo "${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}$names=n,b;winedbg.exe=d"
}

# Copies the marker DLL under every name into each folder.
plant_markers() { # marker dll, folders...
    local marker=$1 folder name
    shift
    for folder in "$@"; do
        for name in "${PLANTED_DLLS[@]}"; do
            cp "$marker" "$folder/$name.dll"
        done
    done
}

# Fails when a marker DLL was loaded from any of the folders.
check_no_markers() { # folders...
    local loaded
    loaded=$(find "$@" -name '*.dll.loaded' -printf '%p: ' -exec cat {} \; 2>/dev/null || true)
    [ -z "$loaded" ] || fail "a planted DLL was loaded: $loaded"
}

# The control: a program that imports the marker statically by a system DLL's
# name loads it from beside itself under the same overrides, so a test that
# sees no marker is not blind to one.
check_control() { # marker dll, control exe, empty folder
    local marker=$1 control=$2 folder=$3
    cp "$control" "$folder/control.exe"
    plant_markers "$marker" "$folder"
    (cd "$folder" && WINEDLLOVERRIDES=$(planted_overrides) "$WINE" control.exe) ||
        fail "the control program did not run"
    [ -s "$folder/dwmapi.dll.loaded" ] || fail "the control program did not load the planted DLL"
    rm -f "$folder"/*.loaded
}
