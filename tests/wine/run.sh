#!/usr/bin/env bash
# Runs a command under the run's Wine prefix with its output going to a file,
# then shows it: Wine's helper processes (services, device drivers) live on
# with the prefix's server and would otherwise hold the test's output pipe
# open, so that CTest waits for them until it times out.
set -u
log=$(mktemp)
"$@" >"$log" 2>&1 </dev/null
code=$?
cat "$log"
rm -f "$log"
exit $code
