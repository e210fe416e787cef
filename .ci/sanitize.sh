#!/usr/bin/env bash
# Sanitized checks, run by .ci/run after the normal build and tests. One clang
# build with AddressSanitizer and UndefinedBehaviorSanitizer serves both:
#   1. every unit test (the window's included);
#   2. every fuzz target (libFuzzer) for a bounded time, VARN_FUZZ_SECONDS
#      each (60 by default), on its committed seed corpus.
# The libraries under test carry libFuzzer's coverage hooks in that build; the
# sanitizer runtime answers them in the unit tests, so the tests are the same.
# Any failed test, sanitizer report or fuzz finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
fuzz_seconds=${VARN_FUZZ_SECONDS:-60}
build=${SANITIZE_BUILD_DIR:-build-asan}

echo "== Build with clang, AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVARN_SANITIZE=ON -DVARN_FUZZ=ON -DVARN_BUILD_BENCH=OFF "$@"
cmake --build "$build"
cmake --build "$build" --target fuzz_targets

echo "== Unit tests with AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS="suppressions=$PWD/.ci/lsan.supp:print_suppressions=0" \
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

echo "== Fuzz targets, ${fuzz_seconds} s each"
for binary in "$build"/fuzz/*_fuzz; do
  fuzz/run_fuzz.sh "$build" "$(basename "$binary")" -max_total_time="$fuzz_seconds"
done
echo "== Sanitized checks passed"
