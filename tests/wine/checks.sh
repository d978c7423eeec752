# Helpers shared by the shell scripts that drive Wine in tests: sourced, not run.
# Needs WINE (the Wine loader) in the environment.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

check_eq() { # what expected actual
    [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"
}

wine_() { "$WINE" "$@"; }

unix_path() { wine_ winepath -u "$1" 2>/dev/null | tr -d '\r'; }
