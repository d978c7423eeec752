# Helpers shared by the shell scripts that drive Wine in tests: sourced, not run.
# Needs WINE (the Wine loader) and KEY (the product's registry key name) set.

# The product's name and its two registry keys.
NAME="Fendrake Tweaks"
UNINSTALL_KEY="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$KEY"
PRODUCT_KEY="HKCU\\Software\\$KEY"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

check_eq() { # what expected actual
    [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"
}

# Runs COMMAND every 0.1 s until it succeeds (its errors unshown); fails
# with "WHAT after SECONDS s" when it has not by then.
wait_until() { # seconds what command...
    local seconds=$1 what=$2 tries=0
    shift 2
    until "$@" 2>/dev/null; do
        tries=$((tries + 1))
        [ $tries -le $((seconds * 10)) ] || fail "$what after $seconds s"
        sleep 0.1
    done
}

wine_() { "$WINE" "$@"; }

unix_path() { wine_ winepath -u "$1" 2>/dev/null | tr -d '\r'; }

# A registry key's values as "Name|TYPE|data" lines, sorted; a missing key
# has none.
reg_values() {
    { wine_ reg query "$1" 2>/dev/null || true; } | tr -d '\r' |
        sed -n 's/^    \([^ ].*\)    \(REG_[A-Z_]*\)    \(.*\)$/\1|\2|\3/p; s/^    \([^ ].*\)    \(REG_[A-Z_]*\)$/\1|\2|/p' |
        sort
}

key_exists() { wine_ reg query "$1" >/dev/null 2>&1; }
