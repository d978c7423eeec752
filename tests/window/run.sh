#!/usr/bin/env bash
# Window tier: the real setup program's window under Xvfb (started here on a
# free display), pressed with xdotool and looked at through screenshots, with
# the stand-ins in place of PowerShell, tasklist, the package and the product.
#   tests/window/run.sh PROGRAM PROBE WATCH_FRAMES STANDIN_BIN PAGE_BUNDLE
# Screenshots land in tests/window/artifacts/ and are compared with the page
# tier's (tests/page/artifacts/, made first when missing). With
# FENDRAKE_REFRESH_PICTURES=1 (the window_pictures target) a run that passes
# also copies the steps' screenshots to tests/window/pictures/.
# Never skips: a missing tool is a failure.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:?usage: run.sh PROGRAM PROBE WATCH_FRAMES STANDIN_BIN PAGE_BUNDLE}
probe=${2:?}
watch_frames=${3:?}
standins=${4:?}
bundle=${5:?}
artifacts=$here/artifacts
references=$here/../page/artifacts

for tool in Xvfb xdotool xwininfo xprop xdpyinfo import compare convert; do
    command -v "$tool" >/dev/null || {
        echo "window tier: $tool is missing (bash setup.sh installs it)" >&2
        exit 1
    }
done
if [[ ! -f $references/4-error.png ]]; then
    echo "# making the page tier's screenshots to compare with"
    bash "$here/../page/run.sh" "$bundle" look.test.mjs >/dev/null || {
        echo "window tier: the page tier's screenshots could not be made" >&2
        exit 1
    }
fi

# WebKit's web process sandbox is built from user namespaces, which a chroot
# (such as a simulated new machine) cannot create; there, and only there, the
# tier's web processes run without it. The program itself never changes it.
if ! unshare --user true 2>/dev/null; then
    echo "# user namespaces are unavailable here: WebKit's sandbox is off for this run"
    export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1
fi

work=$(mktemp -d /tmp/fendrake-window.XXXXXX)
mkdir -p "$artifacts"
started=() # processes this script started, ended on the way out
cleanup() {
    local pid
    for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done
    [[ -n ${xvfb_pid:-} ]] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# --- A display of our own ----------------------------------------------------
# Xvfb takes a free display itself and names it once it answers (-displayfd):
# one merely seen free here could be taken by another run's server first, and
# this run would then drive that server's windows.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
[[ -s $work/display ]] || {
    echo "window tier: Xvfb did not start: $(cat "$work/xvfb.log")" >&2
    exit 1
}
DISPLAY=:$(<"$work/display")
export DISPLAY
echo "# Xvfb on $DISPLAY (1280 x 800)"
. "$here/../support/webkit-display.sh"
webkit_display_mode

# The desktop's default handler for addresses: a script that logs what it got.
mkdir -p "$work/xdg/data/applications" "$work/xdg/config"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' "$work/opened.log" >"$work/xdg/opener.sh"
chmod +x "$work/xdg/opener.sh"
schemes="http https mailto tel file javascript data"
{
    printf '[Desktop Entry]\nType=Application\nName=Test opener\nExec=%s %%u\nMimeType=' "$work/xdg/opener.sh"
    for s in $schemes; do printf 'x-scheme-handler/%s;' "$s"; done
    printf '\n'
} >"$work/xdg/data/applications/test-opener.desktop"
{
    echo "[Default Applications]"
    for s in $schemes; do echo "x-scheme-handler/$s=test-opener.desktop"; done
} >"$work/xdg/config/mimeapps.list"
export XDG_DATA_HOME=$work/xdg/data XDG_CONFIG_HOME=$work/xdg/config HOME=$work/home
mkdir -p "$HOME"
: >"$work/opened.log"

# --- Helpers ------------------------------------------------------------------
failures=0
ok() { echo "ok - $*"; }
fail() {
    echo "not ok - $*"
    failures=$((failures + 1))
}
check() { # check NAME COMMAND...
    local name=$1
    shift
    if "$@"; then ok "$name"; else fail "$name"; fi
}

# A user area: the folders and registry that the program and stand-ins use.
new_area() {
    area=$work/area-$1
    mkdir -p "$area"/{LocalAppData,AppData,Temp,Registry}
    export LOCALAPPDATA=$area/LocalAppData APPDATA=$area/AppData TMPDIR=$area/Temp
    export FENDRAKE_REGISTRY=$area/Registry FENDRAKE_PACKAGE_LOG=$area/package.log
    export FENDRAKE_DEMO_LOG=$area/product.log
    product="$LOCALAPPDATA/Programs/Fendrake Tweaks/Fendrake Tweaks.exe"
}
export PATH=$standins:$PATH

# Starts the program; sets $app (its pid) and $status_file (its exit code, once ended).
start_program() {
    status_file=$area/exit-$RANDOM
    ("$program" >"$area/program.log" 2>&1; echo $? >"$status_file") &
    app=$!
    started+=("$app")
}

wait_for() { # wait_for SECONDS COMMAND...: true once the command is
    local until=$((SECONDS + $1))
    shift
    while ((SECONDS < until)); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

# X calls are bounded: a stuck call fails its check instead of the whole tier.
window_id() {
    local ids
    ids=$(timeout 5 xdotool search --name '^Fendrake Setup$' 2>/dev/null) || return
    echo "${ids%%$'\n'*}"
}
has_window() { [[ -n $(window_id) ]]; }
map_state() { timeout 5 xwininfo -id "$1" 2>/dev/null | sed -n 's/^ *Map State: //p'; }
is_viewable() { [[ $(map_state "$win") == IsViewable ]]; }
geometry() { # x y width height of the window on the screen
    xwininfo -id "$win" | awk -F: '/Absolute upper-left X/{x=$2} /Absolute upper-left Y/{y=$2}
        /^ *Width/{w=$2} /^ *Height/{h=$2} END{print x+0, y+0, w+0, h+0}'
}
ended() { [[ -s $status_file ]]; }
package_running() { pgrep -f "$TMPDIR/Fendrake-Setup" >/dev/null; }
exit_code() { cat "$status_file"; }

shoot() { timeout 10 import -window "$win" "$1" 2>/dev/null; }
# The colours at points of a screenshot, read in one go: the steps are polled
# many times a second, and each ImageMagick start costs more than its work.
pixels() { # pixels FILE X,Y... -> one "r g b" line per point
    local file=$1 point format=""
    shift
    for point in "$@"; do
        format+="%[fx:int(255*p{$point}.r)] %[fx:int(255*p{$point}.g)] %[fx:int(255*p{$point}.b)]\n"
    done
    convert "$file" -format "$format" info:
}
pixel() { pixels "$1" "$2,$3"; } # pixel FILE X Y -> "r g b"
near() { # near "r g b" R G B TOLERANCE
    local r g b
    read -r r g b <<<"$1"
    (((r - $2) ** 2 <= $5 ** 2 && (g - $3) ** 2 <= $5 ** 2 && (b - $4) ** 2 <= $5 ** 2))
}
is_gold() { near "$1" 248 187 51 30; } # is_gold "r g b"
# The progress bar's first stretch (its gradient, under a moving sheen) is
# gold at four of five points.
bar_filled() {
    local r g b hits=0
    while read -r r g b; do
        ((r >= 200 && g >= 140 && g <= 235 && b <= 170)) && hits=$((hits + 1))
    done < <(pixels "$1" 166,444 178,444 190,444 202,444 214,444)
    ((hits >= 4))
}

# Which step the page shows, from where its gold button is (window pixels):
# start 408-460, done 428-480, error 462-514 (two-line sentence); busy has none.
step_of() {
    local shot=$work/step.png colours
    shoot "$shot" || return 1
    mapfile -t colours < <(pixels "$shot" 255,420 255,470 255,505)
    ((${#colours[@]} == 3)) || return 1
    local a=0 b=0 c=0
    is_gold "${colours[0]}" && a=1
    is_gold "${colours[1]}" && b=1
    is_gold "${colours[2]}" && c=1
    case "$a$b$c" in
    100) echo start ;;
    010) echo done ;;
    011) echo error ;;
    000) echo busy ;;
    *) echo other ;;
    esac
}
step_is() { [[ $(step_of) == "$1" ]]; }

click_at() { # click_at X Y (window pixels)
    xdotool mousemove --window "$win" "$1" "$2" click 1
}
press_move_release() { # from X Y, by DX DY (window pixels)
    xdotool mousemove --window "$win" "$1" "$2" mousedown 1
    sleep 0.2
    xdotool mousemove_relative -- $(($3 / 2)) $(($4 / 2))
    sleep 0.1
    xdotool mousemove_relative -- $(($3 - $3 / 2)) $(($4 - $4 / 2))
    sleep 0.2
    xdotool mouseup 1
    sleep 0.3
}

# How far a screenshot's panel (below the picture, which floats) is from
# another's: the normalised root-mean-square difference of the two, shrunk to
# a fifth so that the two engines' font rendering counts for little and a
# changed word or layout still shows. Same look: about 0.010 to 0.018.
panel_difference() {
    convert "$1" -crop 760x290+0+250 +repage -resize 20% "$work/left.png"
    convert "$2" -crop 760x290+0+250 +repage -resize 20% "$work/right.png"
    compare -metric RMSE "$work/left.png" "$work/right.png" null: 2>&1 |
        sed -n 's/.*(\(.*\)).*/\1/p'
}
looks_like() { # looks_like SHOT REFERENCE
    local d
    d=$(panel_difference "$1" "$2")
    echo "#   panel difference from $(basename "$2"): $d"
    awk -v d="$d" 'BEGIN { exit !(d != "" && d < 0.025) }'
}

# --- 0. The first frames, from the map on ------------------------------------
# A first start each time (a new user area, an ephemeral web view): every frame
# the X server holds for the window from its map on is looked at. Frames of the
# page's colour alone may come first; once the gold button is drawn, the three
# images (title-bar logo, panel logo, the picture's own gold button) are too.
# Watched in both of WebKitGTK's ways of drawing: with compositing, as on a
# desktop with a GPU, and in this display's own mode.
watch_first_frames() { # watch_first_frames LABEL
    local out=$work/frames-$1 saved=${WEBKIT_DISABLE_COMPOSITING_MODE-unset}
    mkdir -p "$out"
    new_area "frames-$1"
    "$watch_frames" "Fendrake Setup" 4000 "$out" 250,415,260,40 16,11,20,20 352,256,56,56 \
        600,75,100,40 >"$out/watch.txt" 2>"$out/watch.err" &
    local watcher=$!
    started+=("$watcher")
    wait_for 10 grep -q watching "$out/watch.txt"
    [[ $1 == composited ]] && unset WEBKIT_DISABLE_COMPOSITING_MODE
    start_program
    [[ $saved == unset ]] || export WEBKIT_DISABLE_COMPOSITING_MODE=$saved
    wait "$watcher"
    cat "$out/watch.err" >&2
    # Lines: milliseconds since the map, gold pixels in button, logo, panel logo, picture.
    local verdict
    verdict=$(awk '$1 ~ /^[0-9]+$/ && $2 >= 12 {
            drawn++; if ($3 < 12 || $4 < 12 || $5 < 12) { if (!bad) bad = $1 } }
        END { print drawn + 0, (bad == "" ? "none" : bad) }' "$out/watch.txt")
    read -r drawn partial <<<"$verdict"
    echo "#   $1: $drawn drawn frames; first without its images: $partial ms after the map"
    if [[ $partial != none ]]; then
        convert "$out/frame-$partial.ppm" "$artifacts/first-frame-$1.png" 2>/dev/null
        echo "#   that frame: $artifacts/first-frame-$1.png"
    fi
    check "$1: the page is drawn within 4 s of the map" test "$drawn" -gt 0
    check "$1: no frame shows the page without its images" test "$partial" = none
    win=$(window_id)
    click_at 732 21
    wait_for 10 ended
}
echo "# first frames"
watch_first_frames composited
[[ -n ${WEBKIT_DISABLE_COMPOSITING_MODE:-} ]] && watch_first_frames uncomposited

# From here on the desktop's animations are off (GTK's setting, which WebKit
# passes to the page as prefers-reduced-motion; the first frames above are
# watched with the defaults): the picture's endless float and the bar's sheen
# would otherwise be repainted in software for the rest of the run, about half
# of this tier's CPU time. The page tier checks them with default settings; the
# references compared with here are taken with animations stopped.
mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
printf '[Settings]\ngtk-enable-animations=false\n' >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"

# --- 1. A fresh install by real clicks ------------------------------------------
echo "# fresh install"
new_area fresh
export FENDRAKE_PACKAGE_PACE_MS=60 # about 6 s, to see the busy step
start_program
wait_for 20 has_window
win=$(window_id)
first_state=$(map_state "$win")
check "the window exists hidden before the page shows it (first seen: $first_state)" \
    test "$first_state" = IsUnMapped
check "the page shows the window" wait_for 20 is_viewable
shoot "$work/first-frame.png"
check "the first frame shown is the page's colour, never white" \
    near "$(pixel "$work/first-frame.png" 5 535)" 8 12 19 6
read -r x y w h < <(geometry)
check "the window is 760 x 540 (got $w x $h)" test "$w x $h" = "760 x 540"
check "the window is centred on the 1280 x 800 screen (at $x,$y)" test "$x,$y" = "260,130"
# xprop_has PROPERTY TEXT...: the window's property, read once, holds each text.
xprop_has() {
    local value text
    value=$(xprop -id "$win" "$1") || return 1
    shift
    for text in "$@"; do [[ $value == *"$text"* ]] || return 1; done
}
check "the window has no decorations" xprop_has _MOTIF_WM_HINTS '= 0x2, 0x0,'
check "the window cannot be resized (its minimum and maximum size are 760 x 540)" \
    xprop_has WM_NORMAL_HINTS 'minimum size: 760 by 540' 'maximum size: 760 by 540'
check "the window is titled \"Fendrake Setup\"" xprop_has WM_NAME '"Fendrake Setup"'
check "the window carries the program's icon" \
    xprop_has _NET_WM_ICON 'Icon (32 x 32)' 'Icon (128 x 128)'
check "the start step comes up" wait_for 10 step_is start
sleep 0.5
shoot "$artifacts/1-start.png"
check "the start step looks like the page tier's" looks_like "$artifacts/1-start.png" "$references/1-start.png"

press_move_release 340 20 60 40
read -r x2 y2 _ < <(geometry)
check "a press and move on the title bar's empty part moves the window ($x,$y to $x2,$y2)" \
    test "$x2,$y2" = "$((x + 60)),$((y + 40))"
press_move_release 380 120 50 30
read -r x3 y3 _ < <(geometry)
check "a press and move on the picture does not ($x3,$y3)" test "$x3,$y3" = "$x2,$y2"
press_move_release 380 434 50 60
read -r x4 y4 _ < <(geometry)
check "a press and move on the gold button does not ($x4,$y4)" test "$x4,$y4" = "$x2,$y2"
xdotool mousemove --window "$win" 300 20 click --repeat 2 --delay 80 1
sleep 0.3
read -r w5 h5 < <(geometry | cut -d' ' -f3-)
check "a double press on the title bar leaves the size alone" test "$w5 x $h5" = "760 x 540"

click_at 255 434
check "the install starts: the busy step" wait_for 5 step_is busy
wait_for 10 test -s "$FENDRAKE_PACKAGE_LOG" && sleep 1.5
shoot "$artifacts/2-busy.png"
check "the busy step shows progress in gold" bar_filled "$artifacts/2-busy.png"
check "the install ends on the done step" wait_for 40 step_is done
sleep 0.8
shoot "$artifacts/3-done.png"
check "the done step looks like the page tier's" looks_like "$artifacts/3-done.png" "$references/3-done.png"
check "the product is installed" test -x "$product"
click_at 255 454
check "Open: the window closes and the program ends" wait_for 10 ended
check "the program's exit code is 0" test "$(exit_code)" = 0
check "the product has started" wait_for 5 grep -q '^started' "$FENDRAKE_DEMO_LOG"
for pid in $(sed -n 's/^started //p' "$FENDRAKE_DEMO_LOG"); do kill "$pid" 2>/dev/null; done

# --- 2. An update offered, a link opened, the close button ------------------------
echo "# update"
start_program
wait_for 20 has_window && win=$(window_id)
check "the update's start step comes up" wait_for 20 step_is start
sleep 0.5
shoot "$artifacts/1-start-update.png"
fresh_gap=$(panel_difference "$artifacts/1-start.png" "$references/1-start.png")
update_gap=$(panel_difference "$artifacts/1-start-update.png" "$references/1-start.png")
echo "#   panel difference from the page tier's install start: fresh $fresh_gap, update $update_gap"
check "the update's start step differs where the fresh one matched (\"Update Fendrake\")" \
    awk -v f="$fresh_gap" -v u="$update_gap" 'BEGIN { exit !(f != "" && u != "" && u > f + 0.01) }'

# Tab and Shift+Tab go round the page's controls and never leave the web view:
# Tab from Privacy Policy (the last) to Minimise (the first), Shift+Tab back.
# The focused control is told by its ring: gold round the link, grey inside
# the window button.
press_and_shoot() { # press_and_shoot KEY
    xdotool key --window "$win" "$1"
    sleep 0.4
    shoot "$work/keys.png"
}
ring_on_privacy() { near "$(pixel "$work/keys.png" 450 505)" 245 184 46 20; }
ring_on_minimise() { near "$(pixel "$work/keys.png" 661 21)" 167 176 190 20; }
press_and_shoot Tab
press_and_shoot Tab
check "Tab twice from the gold button reaches Privacy Policy" ring_on_privacy
press_and_shoot Tab
check "Tab from Privacy Policy goes round to Minimise" ring_on_minimise
press_and_shoot Tab
press_and_shoot Tab # on the gold button again
press_and_shoot shift+Tab
press_and_shoot shift+Tab
check "Shift+Tab twice from the gold button reaches Minimise" ring_on_minimise
press_and_shoot shift+Tab
check "Shift+Tab from Minimise goes round to Privacy Policy" ring_on_privacy

# A right click opens no menu. No wait shows that nothing came; what must
# come after it does. The page takes the click (and asks the window for its
# menu, if one were wanted) before a Tab pressed after it, and the window
# handles that request before it draws the frame with the Tab's ring. The
# click on the logo moves where Tab starts from, so the ring goes from Privacy
# Policy to the gold button below the logo: once it is there, a menu would be
# up. (An open menu would take the Tab, and the ring would not move.)
viewable_windows() { xwininfo -root -children | grep -c '' ; }
ring_shot_on_gold_button() { shoot "$work/keys.png" && near "$(pixel "$work/keys.png" 235 434)" 241 244 248 20; }
before=$(viewable_windows)

# The Menu key and Shift+F10 ask for the focused control's context menu,
# which the window refuses: the gold button is drawn as before, not pressed
# (1 px lower) until the pointer next moves. The pointer rests on the
# picture; its move there first undoes a press the previous key left.
press_and_shoot shift+Tab
press_and_shoot shift+Tab # on the gold button, its ring drawn
button_changed() { # pixels of the gold button and its ring that differ in two shots
    convert "$1" -crop 300x72+225+400 +repage "$work/button-1.png"
    convert "$2" -crop 300x72+225+400 +repage "$work/button-2.png"
    compare -metric AE -fuzz 3% "$work/button-1.png" "$work/button-2.png" null: 2>&1
}
for key in Menu shift+F10; do
    xdotool mousemove --window "$win" 380 120
    sleep 0.3
    shoot "$work/unpressed.png"
    press_and_shoot "$key"
    changed=$(button_changed "$work/unpressed.png" "$work/keys.png")
    check "$key leaves the focused gold button as it was drawn ($changed pixels changed)" \
        test "$changed" = 0
done
xdotool mousemove --window "$win" 380 300 click 3
xdotool key --window "$win" Tab
check "a Tab after a right click on the logo reaches the gold button" wait_for 10 ring_shot_on_gold_button
after=$(viewable_windows)
check "a right click opens no menu (windows on the screen: $before before, $after after)" \
    test "$after" = "$before"
xdotool key Escape
: >"$work/opened.log"
click_at 410 504 # the "Terms" link
check "the Terms link goes to the default handler" \
    wait_for 5 grep -qx 'https://fendrake.com/terms' "$work/opened.log"
click_at 732 21
check "the close button ends the program" wait_for 5 ended
check "with exit code 0" test "$(exit_code)" = 0

# --- 3. A failed install, then Try again ----------------------------------------
echo "# failure and retry"
FENDRAKE_DEMO_NEVER_QUIT=1 "$product" >/dev/null 2>&1 &
stubborn=$!
started+=("$stubborn")
start_program
wait_for 20 has_window && win=$(window_id)
wait_for 20 step_is start
click_at 255 434
check "an install the running product blocks ends on the error step" wait_for 40 step_is error
sleep 0.8
shoot "$artifacts/4-error.png"
check "the error step shows the failure sentence as the page tier's does" \
    looks_like "$artifacts/4-error.png" "$references/4-error.png"
kill "$stubborn"
wait "$stubborn" 2>/dev/null
click_at 255 488
check "Try again runs the install again" wait_for 5 step_is busy
check "and it ends on the done step" wait_for 40 step_is done
click_at 732 21
check "the close button ends the program" wait_for 5 ended
check "with exit code 0" test "$(exit_code)" = 0

# --- 4. Closing during an install -----------------------------------------------
echo "# close during an install"
new_area close
export FENDRAKE_PACKAGE_PACE_MS=150
start_program
wait_for 20 has_window && win=$(window_id)
wait_for 20 step_is start
# A click focuses Minimise as Tab would; Enter after it is still the gold
# button's (this display has no window manager, so the window stays).
click_at 681 21
xdotool key --window "$win" Return
check "after a click on Minimise, Enter starts the install" wait_for 5 step_is busy
wait_for 10 test -s "$FENDRAKE_PACKAGE_LOG"
sleep 0.5
click_at 732 21
check "the close button during an install ends the program at once" wait_for 2 ended
check "with exit code 0" test "$(exit_code)" = 0
check "the package runs on by itself" package_running
check "and finishes the install" wait_for 40 test -x "$product"
unset FENDRAKE_PACKAGE_PACE_MS

# --- 5. The shell from inside a page: policy, transport, events -----------------
echo "# probe"
new_area probe
: >"$work/opened.log"
("$probe" >"$area/probe.out" 2>&1; echo $? >"$area/probe.exit") &
started+=("$!")
wait_for 20 has_window
win=$(window_id)
shown=no
probe_until=$((SECONDS + 150)) # generous: a loaded machine is slow, a hang still ends
while [[ ! -s $area/probe.exit ]] && ((SECONDS < probe_until)); do
    [[ $(map_state "$win") == IsViewable ]] && shown=yes
    sleep 0.1
done
check "a page that never asks leaves the window hidden" test "$shown" = no
check "the probe ends with 0" test "$(cat "$area/probe.exit" 2>/dev/null)" = 0
[[ $(cat "$area/probe.exit" 2>/dev/null) == 0 ]] ||
    sed -n '1,40s/^/#   probe said: /p' "$area/probe.out"
for line in own-script own-style style-attribute-blocked injected-style-attribute-blocked \
    injected-script-blocked unknown-command-refused survived-bad-messages bad-addresses-refused \
    https-address-opened flood-in-order new-window-refused navigation-refused finished; do
    check "probe: $line" grep -qx "$line" "$area/probe.out"
done
check "only the allowed address reached the default handler" \
    test "$(cat "$work/opened.log")" = "https://fendrake.com/terms"

echo "# $failures failed"
if ((failures == 0)) && [[ -n ${FENDRAKE_REFRESH_PICTURES:-} ]]; then
    for picture in 1-start 1-start-update 2-busy 3-done 4-error; do
        cp "$artifacts/$picture.png" "$here/pictures/$picture.png"
    done
    echo "# the pictures in $here/pictures/ are refreshed"
fi
((failures == 0))
