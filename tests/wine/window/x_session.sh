# Sourced by the window tests: a private Xvfb display and a private Wine
# prefix under the test's folder, both ended when the script exits; the prefix
# is a copy of $FENDRAKE_WINE_TEMPLATE when set, else booted afresh.
#   start_session FOLDER   sets DISPLAY and WINEPREFIX; FOLDER is emptied
# shellcheck source=../copy_prefix.sh
source "$(dirname "${BASH_SOURCE[0]}")/../copy_prefix.sh"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

start_session() {
  local folder=$1
  for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
  done
  rm -rf "$folder"
  mkdir -p "$folder"
  exec 3>"$folder/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$folder/xvfb.log" 2>&1 &
  XVFB_PID=$!
  local waited
  for waited in $(seq 1 100); do
    [ -s "$folder/display" ] && break
    sleep 0.1
  done
  [ -s "$folder/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$folder/display")"
  export WINEPREFIX="$folder/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe,mscoree,mshtml="
  trap stop_session EXIT
  # A copy of the run's clean template prefix (tests/wine/make_prefix.sh) is
  # much quicker than booting a new one.
  if [ -n "${FENDRAKE_WINE_TEMPLATE:-}" ]; then
    [ -f "$FENDRAKE_WINE_TEMPLATE/system.reg" ] || fail "no template prefix at $FENDRAKE_WINE_TEMPLATE"
    copy_prefix "$FENDRAKE_WINE_TEMPLATE" "$WINEPREFIX"
    return
  fi
  "$WINE" wineboot -i >"$folder/wineboot.log" 2>&1 || fail "wineboot failed"
  # wineboot returns before the prefix has settled; wait for it.
  "${WINESERVER:-wineserver}" -w 2>/dev/null || true
}

# One server for the rest of the session, ended by stop_session. The server a
# program starts by itself ends as soon as its last program does (Debian's
# wineserver runs with -p0), and a program started in that moment is turned
# away ("recvmsg: Connection reset by peer", status 1). For scripts that run
# programs one after another; `wineserver -w` then waits for the session's end.
# The server's system programs outlive the program that starts them, with its
# output: they are started here from one with none, so that they hold none of
# the test's pipes.
keep_server() {
  "${WINESERVER:-wineserver}" -p </dev/null >/dev/null 2>&1
  "$WINE" cmd /c exit </dev/null >/dev/null 2>&1
}

stop_session() {
  "${WINESERVER:-wineserver}" -k 2>/dev/null || true
  kill "$XVFB_PID" 2>/dev/null || true
}

# The X window id of the visible window whose name is exactly $1, waiting up
# to $2 seconds; empty when there is none.
wait_for_window() {
  local name=$1 id="" deadline=$((SECONDS + $2))
  # By the clock: each search itself takes a while on a loaded machine.
  while [ $SECONDS -lt $deadline ]; do
    id=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null || true)
    id=${id%%$'\n'*} # the first window found
    [ -n "$id" ] && break
    sleep 0.05
  done
  echo "$id"
}
