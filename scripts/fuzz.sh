#!/bin/sh
# Fuzzing time: builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of their own, then runs each target for a set
# time on its generated seed corpus (and its kept corpus in fuzz/corpus/<target>, if there
# is one), JOBS of them at a time. Prints the executions and coverage of every target and
# fails when one of them found a crash, a leak or undefined behaviour; what it found stays
# in BUILD/fuzz-run/<target>/ (the log and the crash-* input).
#   usage: fuzz.sh [BUILD_DIR] [SECONDS_PER_TARGET] [JOBS]
set -u
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-20}
jobs=${3:-6}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DTAVRINEL_FUZZ=ON -DTAVRINEL_SANITIZE=ON -DTAVRINEL_BENCH=OFF >/dev/null || exit 1
cmake --build "$build" -j "$jobs" --target fuzz_targets || exit 1

runs="$build/fuzz-run"
rm -rf "$runs"
mkdir -p "$runs"
root=$(pwd)

# One target: seeds, then the timed run. The first corpus folder takes what finds new
# coverage; the seeds and the kept corpus are only read.
fuzz_one() {
    name=$1
    dir="$runs/$name"
    mkdir -p "$dir/found" "$dir/seeds"
    (cd "$dir" && "$root/$build/fuzz/seed_$name" seeds) >"$dir/seed.log" 2>&1 || {
        echo "seed maker failed" >"$dir/status"
        return
    }
    kept=""
    [ -d "fuzz/corpus/$name" ] && kept="$root/fuzz/corpus/$name"
    if (cd "$dir" && "$root/$build/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$root/$dir/" -rss_limit_mb=2048 -timeout=25 found seeds $kept) >"$dir/log" 2>&1; then
        echo ok >"$dir/status"
    else
        echo FAILED >"$dir/status"
    fi
}

names=""
for program in "$build"/fuzz/fuzz_*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    name=$(basename "$program")
    [ -x "$build/fuzz/seed_$name" ] || continue
    names="$names $name"
done

running=0
for name in $names; do
    fuzz_one "$name" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait
        running=0
    fi
done
wait

failed=""
printf '%-26s %12s %8s %8s %8s  %s\n' target executions cov ft found status
for name in $names; do
    dir="$runs/$name"
    status=$(cat "$dir/status" 2>/dev/null || echo "no status")
    # libFuzzer's last status line: "#N DONE cov: C ft: F corp: ..."
    line=$(grep -E '^#[0-9]+' "$dir/log" 2>/dev/null | tail -n 1)
    executions=$(grep -E '^stat::number_of_executed_units:' "$dir/log" 2>/dev/null | awk '{print $2}')
    cov=$(echo "$line" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
    ft=$(echo "$line" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
    found=$(ls "$dir/found" 2>/dev/null | wc -l)
    printf '%-26s %12s %8s %8s %8s  %s\n' "$name" "${executions:--}" "${cov:--}" "${ft:--}" "$found" "$status"
    [ "$status" = ok ] || failed="$failed $name"
done
if [ -n "$failed" ]; then
    for name in $failed; do
        echo "== $name ($runs/$name/log)" >&2
        tail -n 30 "$runs/$name/log" >&2 2>/dev/null
    done
    echo "fuzz targets failed:$failed" >&2
    exit 1
fi
