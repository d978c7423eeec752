#!/usr/bin/env bash
# Ends the run's Wine servers (kept alive for the whole run by make_prefix.sh),
# so that no Wine process outlives the tests:
#   stop_prefix.sh WINESERVER PREFIX   with FENDRAKE_WINE_PREFIXES=N as for
# make_prefix.sh, the servers of PREFIX1 .. PREFIXN.
set -u
wineserver=$1 prefix=$2
prefixes=("$prefix")
if [ -n "${FENDRAKE_WINE_PREFIXES:-}" ]; then
  prefixes=()
  for i in $(seq 1 "$FENDRAKE_WINE_PREFIXES"); do prefixes+=("$prefix$i"); done
fi
for one in "${prefixes[@]}"; do
  WINEPREFIX=$one "$wineserver" -k 2>/dev/null
done
exit 0
