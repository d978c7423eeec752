# The start-up sweep of ended runs' folders, sourced by wine_cases.sh: it
# deletes only real folders of this user, of the exact names the program
# makes, and never through a link, even one swapped in while it deletes.
# Each start installs, the run's own package folder swept with the rest.

# A leftover run folder of a process id no process has.
ENDED_RUN=Fendrake-Setup-run-99996

# sweep_start: one start of the program.
sweep_start() {
    run_auto
    check_eq "result" "ok $W_DEFAULT" "$(result)"
}

# A folder of 20 files that only a link inside a run folder points to.
make_target() {
    rm -rf "$WORK/target"
    mkdir -p "$WORK/target"
    local i
    for i in $(seq 1 20); do : >"$WORK/target/keep$i"; done
}

check_target() { # what
    check_eq "files left in the linked folder ($1)" 20 "$(find "$WORK/target" -type f | wc -l)"
}

case_sweep_swap_race() {
    reset
    local run="$U_TEMP/$ENDED_RUN" w_run="$W_TEMP\\$ENDED_RUN" round
    for round in 1 2 3; do
        # a\ is long to delete; the helper swaps b\ for a link to the target
        # folder as soon as the first file in a\ has gone.
        rm -rf "$run" "$WORK/b-moved" "$WORK/ready"
        mkdir -p "$run/a" "$run/b"
        (cd "$run/a" && seq 1 3000 | sed 's/^/f/' | xargs touch)
        : >"$run/b/x"
        make_target
        wine_ "$SWAP_ON_DELETE" "$w_run\\a" "$w_run\\b" "$(win_path "$WORK")\\b-moved" \
            "$(win_path "$WORK")\\ready" "$WORK/target" "$run/b" >"$WORK/swap.out" 2>&1 &
        local swapper=$!
        wait_until 30 "the swapping helper had not started watching" test -e "$WORK/ready"
        sweep_start
        wait "$swapper" || fail "round $round: the helper made no swap: $(cat "$WORK/swap.out")"
        check_target "round $round"
        [ -L "$run/b" ] || fail "round $round: no link at b after the swap"
        [ ! -e "$run/a" ] || fail "round $round: the real folder a is left"
        [ -f "$WORK/b-moved/x" ] || fail "round $round: the moved folder lost its file"
        # Wine cannot remove its link through Win32: the link stays, as
        # a link present before the sweep does (below).
    done

    # The control: links present before the sweep are never followed. A
    # link to a file shows under Wine as the file itself, read-only when its
    # target is: that file keeps its read-only attribute.
    rm -rf "$run"
    mkdir -p "$run"
    make_target
    chmod a-w "$WORK/target/keep1"
    ln -s "$WORK/target" "$run/link"
    ln -s "$WORK/target/keep1" "$run/file-link"
    : >"$run/file"
    sweep_start
    check_target "links present before"
    check_eq "mode of the read-only file behind a link" 444 "$(stat -c %a "$WORK/target/keep1")"
    [ ! -e "$run/file" ] || fail "the file beside the links is left"
    rm -rf "$run" "$WORK/b-moved"
}

case_sweep_owner_and_names() {
    reset
    local name
    # Only the exact shapes the relaunch and the package folder take go:
    # "run-" and an id; "package-", an id, "-" and 16 hex digits.
    local swept=("$ENDED_RUN" Fendrake-Setup-package-99996-0123456789abcdef)
    local kept=(Fendrake-Setup-run-99996-backup Fendrake-Setup-run-099996 Fendrake-Setup-run-+99996
        Fendrake-Setup-run-99992 Fendrake-Setup-package-99996 Fendrake-Setup-package-99996-0123456789ABCDEF
        Fendrake-Setup-package-99996-0123456789abcdef0)
    for name in "${swept[@]}" "${kept[@]}"; do
        rm -rf "${U_TEMP:?}/$name"
        mkdir -p "$U_TEMP/$name"
        : >"$U_TEMP/$name/stray.txt"
    done
    # Another user's folder, though named like an ended run's.
    chown nobody "$U_TEMP/Fendrake-Setup-run-99992" ||
        fail "the tier runs as root, to give a folder to another user"
    sweep_start
    for name in "${swept[@]}"; do
        [ ! -e "$U_TEMP/$name" ] || fail "$name was not swept"
    done
    for name in "${kept[@]}"; do
        [ -f "$U_TEMP/$name/stray.txt" ] || fail "$name was swept"
        rm -rf "${U_TEMP:?}/$name"
    done
}
