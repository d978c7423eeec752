# Sourced by tests/window/run.sh for each case: a display of the case's own
# (Xvfb on a free display), the desktop's address handler, user areas, and the
# helpers that drive the window and read its screenshots. Everything it starts
# is ended on the way out, passed or not.
#   $program $probe $watch_frames $standins $bundle are set by run.sh.
# Never skips: a missing tool is a failure.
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
# xprop_has PROPERTY TEXT...: the window's property, read once, holds each text.
xprop_has() {
    local value text
    value=$(xprop -id "$win" "$1") || return 1
    shift
    for text in "$@"; do [[ $value == *"$text"* ]] || return 1; done
}

# The picture's frame leans back (rotated about its top edge, in perspective):
# its lower part is nearer, so wider, and its side edges splay outwards down
# the picture. Drawn flat (WebKit without compositing) they are upright. The
# frame's 1 px light border is where a row first gets brighter than the row's
# colour beside it; found on a row near the frame's top and one lower down.
frame_edges() { # frame_edges SHOT Y -> x of the frame's left and right border
    convert "$1" -crop 760x1+0+"$2" +repage -colorspace gray -depth 8 txt:- |
        awk -F'[(),]' 'NR > 1 { v[$1 + 0] = $4 + 0 }
            END {
                for (x = 11; x < 200; x++) if (v[x] >= v[x - 1] + 4) { left = x; break }
                for (x = 748; x > 560; x--) if (v[x] >= v[x + 1] + 4) { right = x; break }
                print (left == "" ? -1 : left), (right == "" ? -1 : right)
            }'
}
tilt_seen=""
picture_leans_back() { # picture_leans_back SHOT
    local top_left top_right low_left low_right
    read -r top_left top_right < <(frame_edges "$1" 70)
    read -r low_left low_right < <(frame_edges "$1" 180)
    tilt_seen="left edge x $top_left at y 70, $low_left at y 180; right edge x $top_right, $low_right"
    ((top_left > 0 && low_left > 0 && top_right > 0 && low_right > 0)) &&
        ((top_left - low_left >= 6 && low_right - top_right >= 6))
}

looks_like() { # looks_like SHOT REFERENCE
    local d
    d=$(panel_difference "$1" "$2")
    echo "#   panel difference from $(basename "$2"): $d"
    awk -v d="$d" 'BEGIN { exit !(d != "" && d < 0.025) }'
}

# The desktop's animations off (GTK's setting, which WebKit passes to the page
# as prefers-reduced-motion): the picture's endless float and the bar's sheen
# would otherwise be repainted in software for the whole case, about half of
# this tier's CPU time. The page tier checks them with default settings, and
# first_frames watches the window with them; the references compared with
# here are taken with animations stopped.
animations_off() {
    mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
    printf '[Settings]\ngtk-enable-animations=false\n' >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
}

# The product installed for this case's user area, with no window (the
# unattended mode), so that a case that needs an installed product can run alone.
install_unattended() {
    FENDRAKE_PACKAGE_PACE_MS=0 "$program" --auto >"$area/auto.log" 2>&1 && test -x "$product"
}
