#!/bin/sh
# Runs every benchmark once at a tiny size, so that a benchmark that stopped
# working is seen; the figures of such a run mean nothing and none is checked.
# Usage: bench/smoke.sh BUILD_DIR   (a build with the benchmarks, e.g. build)
set -eu
build=${1:?usage: bench/smoke.sh BUILD_DIR}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/varn_bench_smoke.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
export VARN_BENCH_SMOKE=1 VARN_BENCH_DIR="$scratch"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
flags="--benchmark_repetitions=1 --benchmark_min_time=0.001 --benchmark_enable_random_interleaving=false"
status=0
for program in varn_bench varn_bench_scale varn_bench_window varn_bench_packages; do
    path="$build/bench/$program"
    if [ ! -x "$path" ]; then
        echo "smoke: $path is missing" >&2
        status=1
        continue
    fi
    echo "smoke: $program"
    # shellcheck disable=SC2086  # the flags are words
    if ! "$path" $flags >"$scratch/$program.log" 2>&1; then
        cat "$scratch/$program.log" >&2
        echo "smoke: $program failed" >&2
        status=1
    fi
done
exit $status
