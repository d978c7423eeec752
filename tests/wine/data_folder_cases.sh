# The product's data folder, where the quit signal goes, sourced by
# wine_cases.sh: nothing is written or deleted through a link at its name.

# A product that runs, as far as tasklist says, and never quits: a table of
# processes in place of the machine's, with this user as the owner.
export_running_product() {
    local user
    user="$(win_env USERDOMAIN)\\$(win_env USERNAME)"
    export FENDRAKE_TASKLIST_PROCESSES=$'4321\t'"$user"$'\tFendrake Tweaks.exe\n'
}

case_data_folder_link() {
    reset
    # %APPDATA%\Fendrake Tweaks a link to another folder that holds a
    # quit-for-update of its own. Wine cannot make junctions: a Unix link,
    # which Wine follows even when asked to open it as itself.
    rm -rf "$WORK/elsewhere"
    mkdir -p "$WORK/elsewhere"
    printf 'not yours' >"$WORK/elsewhere/quit-for-update"
    ln -s "$WORK/elsewhere" "$U_APPDATA/$NAME"
    export_running_product
    run_auto
    unset FENDRAKE_TASKLIST_PROCESSES
    rm "$U_APPDATA/$NAME"
    # The run waited for the product and gave up: the signal was asked for.
    check_code "exit code" 1
    check_eq "result" "error $STILL_OPEN" "$(result)"
    [ -f "$WORK/elsewhere/quit-for-update" ] || fail "the linked folder's quit-for-update was deleted"
    check_eq "the linked folder's quit-for-update" "not yours" "$(cat "$WORK/elsewhere/quit-for-update")"
    check_eq "files in the linked folder" "quit-for-update" "$(ls -A "$WORK/elsewhere")"
}
