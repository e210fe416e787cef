#!/usr/bin/env bash
# Runs one fuzz target on a scratch copy of its seed corpus, with the options
# every run uses. Any finding (crash, broken property, sanitizer report, leak,
# timeout, out of memory) ends the run with a non-zero status and leaves the
# input that caused it in the scratch folder, whose path is printed.
#
#   fuzz/run_fuzz.sh BUILD_DIR TARGET [libFuzzer options...]
#
# e.g. fuzz/run_fuzz.sh build-asan pit_reader_fuzz -max_total_time=60
#      fuzz/run_fuzz.sh build-asan xml_roundtrip_fuzz -runs=10000000
# VARN_FUZZ_KEEP=1 keeps the scratch folder with the grown corpus.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR TARGET [libFuzzer options...]" >&2
  exit 2
fi
build=$1
target=$2
shift 2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
binary=$build/fuzz/$target
seeds=$source_dir/fuzz/corpus/$target
[ -x "$binary" ] || { echo "no fuzz target $binary" >&2; exit 2; }

# Inputs big enough to reach every branch, small enough to keep the rate up:
# three entries for the XML round trip, short documents for the XML readers.
case $target in
  xml_roundtrip_fuzz) max_len=424 ;;
  xml_reader_utf8_fuzz | xml_reader_utf16_fuzz | json_reader_fuzz) max_len=2048 ;;
  rows_parser_fuzz) max_len=256 ;;
  sparse_walk_fuzz | lz4_size_fuzz | settings_reader_fuzz) max_len=4096 ;;
  *) max_len=4648 ;;  # the largest seed: 35 records
esac

scratch=$(mktemp -d "${TMPDIR:-/tmp}/varn_fuzz_${target}_XXXXXX")
mkdir "$scratch/corpus"
echo "$target: scratch folder $scratch"

# A small quarantine and no fill of new blocks keep the rate up; reports keep
# their stack traces. Leaks count as findings.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16:max_malloc_fill_size=0:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$source_dir/.ci/lsan.supp:print_suppressions=0}
status=0
"$binary" -max_len=$max_len -timeout=25 -rss_limit_mb=2048 -malloc_limit_mb=512 \
  -print_final_stats=1 -artifact_prefix="$scratch/" "$@" "$scratch/corpus" "$seeds" \
  >"$scratch/log" 2>&1 || status=$?
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::|^Done ' "$scratch/log" || true
if [ $status -ne 0 ]; then
  echo "$target: FINDING (status $status); the log and the input are in $scratch" >&2
  tail -n 60 "$scratch/log" >&2
  exit 1
fi
# VARN_FUZZ_KEEP=1 keeps the grown corpus, e.g. to measure its coverage.
[ -n "${VARN_FUZZ_KEEP:-}" ] || rm -rf "$scratch"
