#!/usr/bin/env bash
# Runs one test command under the run's Wine prefix ($WINEPREFIX, with the
# Wine loader in $WINE):
#   run.sh COMMAND...
# The command's output goes to a file that is shown as it grows: Wine's helper
# processes (services, device drivers) live on with the prefix's server and
# would otherwise hold the test's output pipe open, so that CTest waits for
# them until it times out.
# A command still running after FENDRAKE_CASE_SECONDS (240 s, well inside
# CTest's 300) is ended, once the log has what each of its Windows processes
# was doing: the Unix side's state and each thread's Windows call stack.
# Whatever Windows program the command started and left running in the prefix
# is ended at its end, passed or not; the prefix's own services, desktop and
# desktop user stay.
set -u
: "${WINEPREFIX:?run.sh needs the prefix}" "${WINE:?run.sh needs the Wine loader}"
limit=${FENDRAKE_CASE_SECONDS:-240}
log=$(mktemp)
timed_out=$log.timed-out
trap 'rm -f "$log" "$timed_out"' EXIT

# A process's start, in clock ticks since boot (the field after the command
# name, which may hold spaces, is the third; the start is the 20th).
start_of() { sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f20; }
begun=$(start_of $$)

# The Wine programs of this prefix that began after this script, one
# "PID COMMAND LINE" a line; Wine's services and the prefix's desktop and
# desktop user, which live for the whole run, are left out.
case_programs() {
  local pid exe line start
  for pid in $(pgrep -f . 2>/dev/null); do
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
    case $exe in */wine64-preloader | */wine64 | */wine-preloader | */wine) ;; *) continue ;; esac
    grep -qxzF "WINEPREFIX=$WINEPREFIX" "/proc/$pid/environ" 2>/dev/null || continue
    start=$(start_of "$pid") || continue
    [ -n "$start" ] && [ "$start" -ge "$begun" ] || continue
    line=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) || continue
    case $line in
      *\\services.exe* | *\\winedevice.exe* | *\\plugplay.exe* | *\\svchost.exe* | *\\rpcss.exe*) continue ;;
      *explorer.exe\ /desktop* | *desktop_user.exe*) continue ;;
    esac
    echo "$pid $line"
  done
}

# What each of the case's Windows programs is doing: its Unix state, then
# every thread's call stack as Wine's debugger shows it.
report() {
  local pid line
  echo "== run.sh: still running after $limit s; the prefix's processes:"
  ps -o pid=,ppid=,etimes=,stat=,wchan:24=,args= -p "$(pgrep -d, -f . )" 2>/dev/null |
    while read -r pid line; do
      grep -qxzF "WINEPREFIX=$WINEPREFIX" "/proc/$pid/environ" 2>/dev/null && echo "  $pid $line"
    done
  echo "== Windows processes:"
  timeout 30 "$WINE" winedbg --command "info process" 2>&1 | tr -d '\r' | sed 's/^/  /'
  # Every thread's stack but those of Wine's own services and the desktop.
  echo "== their threads' call stacks:"
  timeout 60 "$WINE" winedbg --command "bt all" 2>&1 | tr -d '\r' | awk '
    BEGIN { shown = 1 }
    /^Backtracing for thread/ {
      shown = $0 !~ /[(\\](services|winedevice|plugplay|svchost|rpcss|explorer|winedbg|start|conhost)\.exe\):$/
    }
    shown { print "  " $0 }'
}

# Ends the case's programs from their Unix side; Wine's server then closes
# their handles.
end_case_programs() {
  local pid line
  while read -r pid line; do
    [ -n "$pid" ] || continue
    echo "run.sh: ending what the case left running: $pid $line"
    kill -KILL "$pid" 2>/dev/null
  done < <(case_programs)
}

"$@" >"$log" 2>&1 </dev/null &
command=$!
tail -n +1 -s 0.2 -f --pid="$command" "$log" &
shown=$!

# The limit, watched beside the command; what it finds goes into the log.
(
  sleep "$limit" &
  pause=$!
  trap 'kill "$pause" 2>/dev/null; exit 0' TERM
  wait "$pause"
  kill -0 "$command" 2>/dev/null || exit 0
  : >"$timed_out"
  report
  end_case_programs
  pkill -KILL -P "$command" 2>/dev/null
  kill -KILL "$command" 2>/dev/null
) >>"$log" 2>&1 </dev/null &
watcher=$!

wait "$command"
code=$?
# A watcher that found the limit passed finishes its report.
[ -e "$timed_out" ] || kill "$watcher" 2>/dev/null
wait "$watcher" 2>/dev/null
wait "$shown"
end_case_programs
if [ -e "$timed_out" ]; then
  echo "FAIL: ended after $limit s"
  exit 1
fi
exit $code
