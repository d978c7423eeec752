#!/usr/bin/env bash
# The program run by one user with a temporary folder that another user may
# write to as well, as /tmp is:
#   two_users.sh PROGRAM STANDIN_BIN RENAME_ON_CLOSE
# Needs root, which runs the program and the other user under user ids that
# have no account (setpriv); skipped (77) without it. Another user's file at
# the package's name, renamed over with a program of theirs the moment it is
# written, never runs; another user's result file saying "ok" is never what
# a failed run leaves to read; another user's folder at the name of this
# user's own blocks no run; a shared folder without the sticky bit is never
# used.
set -euo pipefail
program=$1 standins=$2 rename_on_close=$3
if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null; then
    echo "SKIP: needs root and setpriv to run as two users"
    exit 77
fi
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
check_eq() { [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"; }

installer=64101 other=64102
as() { # user id, command...
    local id=$1
    shift
    setpriv --reuid="$id" --regid="$id" --clear-groups -- "$@"
}
# A user id without an account can run nothing where the system's own folders
# are closed to others (a build root made with mode 0700, say).
if ! as "$installer" /bin/true 2>/dev/null; then
    echo "SKIP: user id $installer cannot run /bin/true here: the system's folders are closed to other users"
    exit 77
fi
root=$(mktemp -d /tmp/fendrake-two-users.XXXXXX)
trap 'rm -rf "$root"' EXIT
chmod 0755 "$root"
shared=$root/shared
home=$root/home
mkdir -m 1777 "$shared"
mkdir -p "$home"/{LocalAppData,AppData,Registry,bin}
cp "$program" "$home/bin/Fendrake Setup.exe"
chown -R "$installer:$installer" "$home"
# The stand-ins and the other user's tool, copied out of the build folder,
# which the two users may not be able to reach.
cp -r "$standins" "$root/standins"
cp "$rename_on_close" "$root/rename_on_close"
chmod -R a+rX "$root/standins" "$root/rename_on_close"
standins=$root/standins rename_on_close=$root/rename_on_close
# The program's own temporary folder inside the shared one.
own_temp=$shared/Fendrake-Setup-temp-$installer
run_setup() { # NAME=VALUE...: runs the program unattended; its exit code goes to CODE
    CODE=0
    as "$installer" env -i PATH="$standins:/usr/bin:/bin" TMPDIR="$shared" \
        LOCALAPPDATA="$home/LocalAppData" APPDATA="$home/AppData" \
        FENDRAKE_REGISTRY="$home/Registry" FENDRAKE_PACKAGE_PACE_MS=0 "$@" \
        "$home/bin/Fendrake Setup.exe" --auto || CODE=$?
}
result() { cat "$own_temp/fendrake-setup-result.txt" 2>/dev/null || echo "<no result file>"; }

# The other user's program, and their file at the package's name, open to
# all, which they rename it over once it has been written.
printf '#!/bin/sh\nid -u >"%s/their-program-ran"\n' "$shared" >"$root/theirs"
as "$other" install -m 0777 "$root/theirs" "$shared/.theirs"
as "$other" install -m 0777 /dev/null "$shared/Fendrake-Setup-2.9.0.exe"
setpriv --reuid="$other" --regid="$other" --clear-groups -- "$rename_on_close" \
    "$shared/Fendrake-Setup-2.9.0.exe" "$shared/.theirs" "$shared/.watching" >/dev/null 2>&1 &
watcher=$!
for _ in $(seq 1 200); do [ -e "$shared/.watching" ] && break; sleep 0.05; done
run_setup
kill "$watcher" 2>/dev/null || true
wait "$watcher" 2>/dev/null || true
[ ! -e "$shared/their-program-ran" ] ||
    fail "the other user's program ran as user $(cat "$shared/their-program-ran") in place of the package"
check_eq "exit code" 0 "$CODE"
check_eq "result" "ok $home/LocalAppData/Programs/Fendrake Tweaks" "$(result)"
check_eq "the other user's file at the package's name" 0 "$(stat -c %s "$shared/Fendrake-Setup-2.9.0.exe")"

# Another user's result file saying "ok", and a run that fails.
printf 'ok /planted/by/another/user' >"$shared/fendrake-setup-result.txt"
chmod 0644 "$shared/fendrake-setup-result.txt"
run_setup FENDRAKE_PACKAGE_EXIT=2 FENDRAKE_PACKAGE_NO_EXE=1
check_eq "failed run's exit code" 1 "$CODE"
case "$(result)" in
"error Fendrake didn’t finish installing"*) ;;
*) fail "after a failed run the result file holds [$(result)]" ;;
esac
# The other user takes this user's own folder's name first, with a result
# saying "ok" inside: the run goes on in a new folder of a random name beside
# it, where its result is, and the other user's folder stays as it was.
rm -rf "$own_temp"
as "$other" mkdir -m 0755 "$own_temp"
printf 'ok /planted/by/another/user' | as "$other" tee "$own_temp/fendrake-setup-result.txt" >/dev/null
run_setup
check_eq "exit code beside another user's folder" 0 "$CODE"
fresh=$(find "$shared" -maxdepth 1 -name "Fendrake-Setup-temp-$installer-*" -user "$installer")
[ "$(wc -l <<<"$fresh")" = 1 ] && [ -n "$fresh" ] ||
    fail "not one new folder of this user's beside the taken name: [$fresh]"
check_eq "the new folder's mode" 700 "$(stat -c %a "$fresh")"
check_eq "result in the new folder" "ok $home/LocalAppData/Programs/Fendrake Tweaks" \
    "$(cat "$fresh/fendrake-setup-result.txt")"
check_eq "the other user's result" "ok /planted/by/another/user" "$(cat "$own_temp/fendrake-setup-result.txt")"

# A folder that others may write to without the sticky bit: anyone could
# rename this user's folder inside it, so none is made there and the run
# fails with nothing written.
open_shared=$root/open
mkdir -m 0777 "$open_shared"
CODE=0
as "$installer" env -i PATH="$standins:/usr/bin:/bin" TMPDIR="$open_shared" \
    LOCALAPPDATA="$home/LocalAppData" APPDATA="$home/AppData" FENDRAKE_REGISTRY="$home/Registry" \
    FENDRAKE_PACKAGE_PACE_MS=0 "$home/bin/Fendrake Setup.exe" --auto || CODE=$?
check_eq "exit code with a shared folder without the sticky bit" 1 "$CODE"
check_eq "what was written there" "" "$(ls -A "$open_shared")"
echo "PASS: two users"
