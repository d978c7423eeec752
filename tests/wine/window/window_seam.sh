#!/usr/bin/env bash
# The window `main` built alone under Wine: hidden at creation, 760 x 540 at
# scale 1 with no frame, centred on the work area, not maximisable, its size
# held through a system resize and a restore and following a DPI change, its
# icon and background; then shown, as the X server sees it.
#   window_seam.sh WINE WINDOW_SEAM_EXE FOLDER
set -euo pipefail
WINE=$1 SEAM=$2 FOLDER=$3
WINESERVER=$(dirname "$WINE")/wineserver
[ -x "$WINESERVER" ] || WINESERVER=wineserver
source "$(dirname "$0")/x_session.sh"
start_session "$FOLDER"
keep_server

"$WINE" "$SEAM" >"$FOLDER/facts.txt" 2>"$FOLDER/seam.err" &
seam=$!
# The facts are complete once the window has been shown.
wait_for_facts() {
  local i
  for i in $(seq 1 600); do
    grep -q '^shown ' "$1" 2>/dev/null && return
    sleep 0.1
  done
  fail "the window seam did not report its facts"
}
wait_for_facts "$FOLDER/facts.txt"
window=$(wait_for_window "Fendrake Setup" 60)
facts=$(tr -d '\r' <"$FOLDER/facts.txt")
echo "$facts"
fact() { awk -v k="$1" '$1 == k { sub(/^[^ ]+ /, ""); print; exit }' <<<"$facts"; }
expect() {
  local got
  got=$(fact "$1")
  [ "$got" = "$2" ] || fail "$1 is '$got', expected '$2'"
}

expect created 1
expect visible_at_creation 0
expect title "Fendrake Setup"
# Scale 1: the window is exactly the inner size, no frame around it.
expect outer_width 760
expect outer_height 540
expect client_width 760
expect client_height 540
[ "$(fact left_margin_x2)" = "$(fact right_margin_x2)" ] || fail "not centred across"
[ "$(fact top_margin_x2)" = "$(fact bottom_margin_x2)" ] || fail "not centred down"
expect maximise_box 0
expect minimise_box 1
expect edge_hit 1 # HTCLIENT: the edge does not resize
expect maximised 0
expect same_size_after_maximise 1
expect same_size_after_snap 1
expect move_reported 1
expect follows_dpi_change 1
expect follows_dpi_change_back 1
expect same_size_after_restore 1
expect minimise_reported 1
expect icon_width "$(fact expected_icon_width)"
expect background 080c13
expect shown 1

# The X side: a window of the same size with nothing drawn around it, filled
# with the page's colour (no web view here to cover it).
[ -n "$window" ] || fail "no visible X window named Fendrake Setup"
geometry=$(xdotool getwindowgeometry "$window")
echo "$geometry"
grep -q "Geometry: 760x540" <<<"$geometry" || fail "the X window is not 760x540"
import -window root "$FOLDER/window.png"
read -r x y < <(xdotool getwindowgeometry --shell "$window" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} END{print x, y}')
centre=$(convert "$FOLDER/window.png" -format "%[hex:p{$((x + 380)),$((y + 270))}]" info:)
[ "${centre:0:6}" = "080C13" ] || fail "the window's colour is #$centre, expected #080C13"

kill "$seam" 2>/dev/null || true
wait "$seam" 2>/dev/null || true

# At 144 DPI (scale 1.5) the same window is 1140 x 810, still centred.
"$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1 ||
  fail "could not set the scale"
"$WINESERVER" -k 2>/dev/null || true # the new scale applies to a new session
"$WINESERVER" -w 2>/dev/null || true
keep_server
"$WINE" "$SEAM" >"$FOLDER/facts-144.txt" 2>>"$FOLDER/seam.err" &
seam=$!
wait_for_facts "$FOLDER/facts-144.txt"
facts=$(tr -d '\r' <"$FOLDER/facts-144.txt")
kill "$seam" 2>/dev/null || true
echo "at 144 DPI:"
grep -E '^(outer|client)_|margin|dpi_change' <<<"$facts"
expect outer_width 1140
expect outer_height 810
expect client_width 1140
expect client_height 810
[ "$(fact left_margin_x2)" = "$(fact right_margin_x2)" ] || fail "not centred across at 144 DPI"
[ "$(fact top_margin_x2)" = "$(fact bottom_margin_x2)" ] || fail "not centred down at 144 DPI"
expect follows_dpi_change 1
expect follows_dpi_change_back 1
echo "window seam: all facts as expected"
