# Case shell_probe: the shell as the program builds it, over a page of its own
# (tests/window/probe-page/, tests/window/probe_main.cpp): the policy (inline
# style attributes and injected scripts blocked, the page's own style and
# script run), bad messages straight onto the transport, refused addresses and
# new windows, 5,000 events from a worker arriving in order; a page that never
# asks to be shown leaves the window hidden.
animations_off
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

