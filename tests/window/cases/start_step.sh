# Case start_step: the window as it first appears: hidden until the page has
# drawn, then 760 x 540, centred, undecorated, not resizable, with its title
# and icon; the first frame the page's colour; the start step as the page
# tier draws it, with the product picture leaning back; moved by a press and
# move on the title bar's empty part only.
animations_off
new_area start
start_program
wait_for 20 has_window
win=$(window_id)
first_state=$(map_state "$win")
check "the window exists hidden before the page shows it (first seen: $first_state)" \
    test "$first_state" = IsUnMapped
check "the page shows the window" wait_for 20 is_viewable
# Xvfb has no compositing manager to hold a mapped window back until its
# first frame, so for a moment after the map a busy machine shows it with
# nothing drawn at all: pure black, no frame of the page's. Those shots are
# taken again (for a second at most); the first drawn one must be the page's.
undrawn=0
while shoot "$work/first-frame.png" && colour=$(pixel "$work/first-frame.png" 5 535) &&
    [[ $colour == "0 0 0" ]] && ((undrawn < 20)); do
    undrawn=$((undrawn + 1))
    sleep 0.05
done
check "the first frame shown is the page's colour, never white (got $colour after $undrawn shots of nothing drawn)" \
    near "$colour" 8 12 19 6
read -r x y w h < <(geometry)
check "the window is 760 x 540 (got $w x $h)" test "$w x $h" = "760 x 540"
check "the window is centred on the 1280 x 800 screen (at $x,$y)" test "$x,$y" = "260,130"
check "the window has no decorations" xprop_has _MOTIF_WM_HINTS '= 0x2, 0x0,'
check "the window cannot be resized (its minimum and maximum size are 760 x 540)" \
    xprop_has WM_NORMAL_HINTS 'minimum size: 760 by 540' 'maximum size: 760 by 540'
check "the window is titled \"Fendrake Setup\"" xprop_has WM_NAME '"Fendrake Setup"'
check "the window carries the program's icon" \
    xprop_has _NET_WM_ICON 'Icon (32 x 32)' 'Icon (128 x 128)'
check "the start step comes up" wait_for 10 step_is start
sleep 0.5
shoot "$artifacts/1-start.png"
pictures+=(1-start)
check "the start step looks like the page tier's" looks_like "$artifacts/1-start.png" "$references/1-start.png"
picture_leans_back "$artifacts/1-start.png"
leans=$?
check "the product picture leans back, its sides splaying downwards ($tilt_seen)" test "$leans" = 0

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
check "a double press on the title bar leaves the size alone ($w5 x $h5)" test "$w5 x $h5" = "760 x 540"
click_at 732 21
check "the close button ends the program" wait_for 5 ended
check "with exit code 0" test "$(exit_code)" = 0
