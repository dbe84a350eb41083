#!/bin/sh
# Runs every benchmark program of a build folder and fails when one of them fails: a
# program that ends with an error, or a benchmark inside it that stopped with an error
# (Google Benchmark reports those and still ends with 0, so its JSON output is read).
# Extra arguments go to every program (e.g. --benchmark_filter=...).
set -u
build=${1:?usage: run-benchmarks.sh BUILD_DIR [benchmark arguments]}
shift
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=""
for program in "$build"/bench/bench_*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    name=$(basename "$program")
    echo "== $name"
    if ! "$program" --benchmark_out="$out/$name.json" --benchmark_out_format=json "$@"; then
        failed="$failed $name"
    elif grep -q '"error_occurred": true' "$out/$name.json" 2>/dev/null; then
        grep -A1 '"error_occurred": true' "$out/$name.json" | grep '"error_message"' | sed "s/^ */$name: /"
        failed="$failed $name"
    fi
done
if [ -n "$failed" ]; then
    echo "benchmarks failed:$failed" >&2
    exit 1
fi
