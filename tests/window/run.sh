#!/usr/bin/env bash
# Window tier: the real setup program's window under Xvfb (started here on a
# free display), pressed with xdotool and looked at through screenshots, with
# the stand-ins in place of PowerShell, tasklist, the package and the product.
# One case a run, each alone in a display and user area of its own:
#   tests/window/run.sh CASE PROGRAM PROBE WATCH_FRAMES STANDIN_BIN PAGE_BUNDLE
# CASE is a file of cases/ without .sh (CTest names it window.CASE).
# Screenshots land in tests/window/artifacts/ and are compared with the page
# tier's (tests/page/artifacts/, made first when missing). With
# FENDRAKE_REFRESH_PICTURES=1 (the window_pictures target) a case that passes
# also copies its steps' screenshots to tests/window/pictures/.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: run.sh CASE PROGRAM PROBE WATCH_FRAMES STANDIN_BIN PAGE_BUNDLE"
case_name=${1:?$usage}
program=${2:?$usage}
probe=${3:?$usage}
watch_frames=${4:?$usage}
standins=${5:?$usage}
bundle=${6:?$usage}
artifacts=$here/artifacts
references=$here/../page/artifacts
[[ -f $here/cases/$case_name.sh ]] || {
    echo "window tier: no case $case_name (cases: $(cd "$here/cases" && ls | sed 's/\.sh$//' | paste -sd' '))" >&2
    exit 2
}

. "$here/support.sh"
pictures=() # the case's screenshots that are the README's pictures
. "$here/cases/$case_name.sh"

echo "# $failures failed"
if ((failures == 0)) && [[ -n ${FENDRAKE_REFRESH_PICTURES:-} ]]; then
    for picture in "${pictures[@]}"; do
        cp "$artifacts/$picture.png" "$here/pictures/$picture.png"
        echo "# $here/pictures/$picture.png is refreshed"
    done
fi
((failures == 0))
