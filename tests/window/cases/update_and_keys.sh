# Case update_and_keys: with the product installed, the start step offers the
# update ("Update Fendrake"); Tab and Shift+Tab go round the page's controls;
# the Menu key, Shift+F10 and a right click open no menu; the Terms link
# reaches the desktop's default handler; the close button ends the program.
animations_off
new_area update
check "the product is installed first, with no window" install_unattended
start_program
wait_for 20 has_window && win=$(window_id)
check "the update's start step comes up" wait_for 20 step_is start
sleep 0.5
shoot "$artifacts/1-start-update.png"
pictures+=(1-start-update)
# The install's start matches the page tier's within 0.025 (looks_like: about
# 0.010 to 0.018); the update's, with other words on its button, does not.
update_gap=$(panel_difference "$artifacts/1-start-update.png" "$references/1-start.png")
check "the update's start step differs from the install's (\"Update Fendrake\"; panel difference $update_gap)" \
    awk -v u="$update_gap" 'BEGIN { exit !(u != "" && u > 0.025) }'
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

