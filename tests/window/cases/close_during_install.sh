# Case close_during_install: Enter after a click on Minimise starts the install
# (the gold button keeps Enter); the close button during the install ends the
# program at once with 0, and the package runs on by itself to the end.
animations_off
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
