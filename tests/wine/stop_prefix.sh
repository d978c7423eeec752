#!/usr/bin/env bash
# Ends the run's Wine server (kept alive for the whole run by make_prefix.sh),
# so that no Wine process outlives the tests.
set -u
wineserver=$1
WINEPREFIX=$2 "$wineserver" -k 2>/dev/null
exit 0
