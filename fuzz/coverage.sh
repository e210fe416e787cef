#!/usr/bin/env bash
# Line and branch coverage that the fuzz corpora reach in the code under test.
# Builds the targets with clang's source-based coverage in BUILD_DIR, runs
# each target once over its committed seeds and over any further corpus
# folders named after it under EXTRA_DIR (e.g. kept by VARN_FUZZ_KEEP=1 runs:
# EXTRA_DIR/pit_reader_fuzz/...), and prints llvm-cov's report per target.
#
#   fuzz/coverage.sh BUILD_DIR [EXTRA_DIR]
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD_DIR [EXTRA_DIR]" >&2
  exit 2
fi
build=$1
extra=${2:-}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" \
  -DVARN_SANITIZE=ON -DVARN_FUZZ=ON -DVARN_BUILD_UI=OFF -DVARN_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_targets >/dev/null

profiles=$(mktemp -d "${TMPDIR:-/tmp}/varn_fuzz_coverage_XXXXXX")
export ASAN_OPTIONS=detect_leaks=0
for binary in "$build"/fuzz/*_fuzz; do
  target=$(basename "$binary")
  corpora=("$source_dir/fuzz/corpus/$target")
  if [ -n "$extra" ] && [ -d "$extra/$target" ]; then corpora+=("$extra/$target"); fi
  LLVM_PROFILE_FILE="$profiles/$target.profraw" "$binary" -runs=0 "${corpora[@]}" >/dev/null 2>&1
  llvm-profdata-14 merge -sparse "$profiles/$target.profraw" -o "$profiles/$target.profdata"
  case $target in
    pit_*) files=(core/pit_file.cpp core/pit_codec.cpp) ;;
    xml_*) files=(render/xml_reader.cpp render/xml_writer.cpp core/text_fields.cpp
                  core/text_codec.cpp core/code_names.cpp) ;;
    rows_*) files=(cli/cli_options.cpp) ;;
  esac
  echo "== $target: functions reached (regions, lines and branches covered)"
  for file in "${files[@]}"; do
    llvm-cov-14 report -show-functions -Xdemangler=c++filt "$binary" \
      -instr-profile="$profiles/$target.profdata" "$source_dir/src/$file" |
      awk -v file="$file" '/^File /||/^-+$/||/^Name/||/^TOTAL/{next}
        NF >= 10 && $(NF-6) != "0.00%" {
          name = $1; for (i = 2; i <= NF - 9; i++) name = name " " $i
          gsub(/\(anonymous namespace\)::/, "", name); sub(/^[a-z_]+\.cpp:/, "", name)
          sub(/\(.*$/, "", name); sub(/^.* /, "", name)
          printf "  %-24s %-30s regions %7s  lines %7s  branches %7s\n", file, name, $(NF-6), $(NF-3), $NF
        }'
  done
done
rm -rf "$profiles"
