# Case failure_and_retry: an update that the running product blocks (it ignores
# the quit signal) ends on the error step with the failure sentence as the page
# tier draws it; once the product has ended, "Try again" installs, and the
# close button ends the program with 0.
animations_off
new_area failure
check "the product is installed first, with no window" install_unattended
export FENDRAKE_PACKAGE_PACE_MS=60 # about 6 s, to see the busy step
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
pictures+=(4-error)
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
