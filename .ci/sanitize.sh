#!/usr/bin/env bash
# Sanitized checks, run by .ci/run after the normal build and tests:
#   1. every unit test built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   2. every fuzz target (libFuzzer, clang, ASan + UBSan) for a bounded time,
#      VARN_FUZZ_SECONDS each (60 by default), on its committed seed corpus.
# Any failed test, sanitizer report or fuzz finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
fuzz_seconds=${VARN_FUZZ_SECONDS:-60}

echo "== Unit tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARN_SANITIZE=ON -DVARN_BUILD_BENCH=OFF
cmake --build build-asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$(nproc)"

echo "== Fuzz targets, ${fuzz_seconds} s each"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVARN_SANITIZE=ON -DVARN_FUZZ=ON -DVARN_BUILD_UI=OFF -DVARN_BUILD_BENCH=OFF
cmake --build build-fuzz --target fuzz_targets
for binary in build-fuzz/fuzz/*_fuzz; do
  fuzz/run_fuzz.sh build-fuzz "$(basename "$binary")" -max_total_time="$fuzz_seconds"
done
echo "== Sanitized checks passed"
