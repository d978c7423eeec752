# Case fresh_install: an install by real clicks: the busy step's bar in gold,
# the done step as the page tier draws it, and Open (the window closes, the
# program ends with 0, the product starts).
animations_off
new_area fresh
export FENDRAKE_PACKAGE_PACE_MS=60 # about 6 s, to see the busy step
start_program
wait_for 20 has_window
win=$(window_id)
check "the start step comes up" wait_for 20 step_is start
click_at 255 434
check "the install starts: the busy step" wait_for 5 step_is busy
wait_for 10 test -s "$FENDRAKE_PACKAGE_LOG" && sleep 1.5
shoot "$artifacts/2-busy.png"
pictures+=(2-busy)
check "the busy step shows progress in gold" bar_filled "$artifacts/2-busy.png"
check "the install ends on the done step" wait_for 40 step_is done
sleep 0.8
shoot "$artifacts/3-done.png"
pictures+=(3-done)
check "the done step looks like the page tier's" looks_like "$artifacts/3-done.png" "$references/3-done.png"
check "the product is installed" test -x "$product"
click_at 255 454
check "Open: the window closes and the program ends" wait_for 10 ended
check "the program's exit code is 0 (got $(exit_code))" test "$(exit_code)" = 0
check "the product has started" wait_for 5 grep -q '^started' "$FENDRAKE_DEMO_LOG"
for pid in $(sed -n 's/^started //p' "$FENDRAKE_DEMO_LOG"); do kill "$pid" 2>/dev/null; done
