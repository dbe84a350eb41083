#!/bin/sh
# Runs the rooms whose tests wait on real time (e2e, lan, soak, wobject, launcher) several
# times over, at twice as many ctest jobs as the machine has cores, while busy loops keep
# every core loaded; prints the failures of each run and a total, and fails when any run
# had one. Each run's whole ctest output stays in BUILD/repeat-realtime/run-N.log.
#   usage: repeat-realtime.sh [BUILD_DIR] [RUNS] [BUSY_LOOPS] [JOBS]
# BUSY_LOOPS defaults to one per core and JOBS to twice the cores; the build must be made
# (make build). ROOMS (a ctest regular expression) picks other rooms.
set -u
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-10}
cores=$(nproc)
busy=${3:-$cores}
jobs=${4:-$((cores * 2))}
rooms=${ROOMS:-'^(e2e|lan|soak|wobject|launcher)\.'}

if [ ! -f "$build/CTestTestfile.cmake" ]; then
    echo "no test build in $build (make build first)" >&2
    exit 2
fi
out="$build/repeat-realtime"
rm -rf "$out"
mkdir -p "$out"

# The busy loops: plain shell loops at normal priority, ended by their own ids.
loops=""
stop_loops() {
    for pid in $loops; do kill "$pid" 2>/dev/null; done
    for pid in $loops; do wait "$pid" 2>/dev/null; done
    loops=""
}
trap 'stop_loops' EXIT
trap 'stop_loops; exit 130' INT TERM
i=0
while [ "$i" -lt "$busy" ]; do
    (while :; do :; done) &
    loops="$loops $!"
    i=$((i + 1))
done

tests=$(cd "$build" && ctest -N -R "$rooms" | sed -n 's/^Total Tests: //p')
echo "$runs run(s) of ${tests:-?} tests ($rooms) at -j $jobs on $cores cores with $busy busy loop(s)"
total=0
run=1
while [ "$run" -le "$runs" ]; do
    log="$out/run-$run.log"
    start=$(date +%s)
    (cd "$build" && ctest -R "$rooms" -j "$jobs" --output-on-failure) >"$log" 2>&1
    seconds=$(($(date +%s) - start))
    # ctest's closing list: "  123 - room.Suite.Name (Failed)" or "(Timeout)".
    failed=$(sed -n '/^The following tests FAILED:/,$s/^[[:space:]]*[0-9][0-9]* - \(.*\)$/\1/p' "$log")
    count=0
    [ -n "$failed" ] && count=$(echo "$failed" | wc -l)
    total=$((total + count))
    echo "run $run: $count failed, ${seconds}s"
    [ -n "$failed" ] && echo "$failed" | sed 's/^/    /'
    run=$((run + 1))
done
stop_loops
echo "all runs: $total failure(s); logs in $out"
[ "$total" -eq 0 ]
