# Case first_frames: every frame the X server holds for the window from its
# map on, on a first start (a new user area, an ephemeral web view). Frames of
# the page's colour alone may come first; once the gold button is drawn, the
# three images (title-bar logo, panel logo, the picture's own gold button) are
# too. Watched with the desktop's default settings (animations on).
out=$work/frames
mkdir -p "$out"
new_area frames
"$watch_frames" "Fendrake Setup" 4000 "$out" 250,415,260,40 16,11,20,20 352,256,56,56 \
    600,75,100,40 >"$out/watch.txt" 2>"$out/watch.err" &
watcher=$!
started+=("$watcher")
wait_for 10 grep -q watching "$out/watch.txt"
start_program
wait "$watcher"
cat "$out/watch.err" >&2
# Lines: milliseconds since the map, gold pixels in button, logo, panel logo, picture.
verdict=$(awk '$1 ~ /^[0-9]+$/ && $2 >= 12 {
        drawn++; if ($3 < 12 || $4 < 12 || $5 < 12) { if (!bad) bad = $1 } }
    END { print drawn + 0, (bad == "" ? "none" : bad) }' "$out/watch.txt")
read -r drawn partial <<<"$verdict"
echo "#   $drawn drawn frames; first without its images: $partial ms after the map"
if [[ $partial != none ]]; then
    convert "$out/frame-$partial.ppm" "$artifacts/first-frame.png" 2>/dev/null
    echo "#   that frame: $artifacts/first-frame.png"
fi
check "the page is drawn within 4 s of the map ($drawn drawn frames)" test "$drawn" -gt 0
check "no frame shows the page without its images (first such: $partial)" test "$partial" = none
win=$(window_id)
click_at 732 21
check "the close button ends the program" wait_for 10 ended
