#!/usr/bin/env bash
# Static checks over src/, run by .ci/run after the build (they read its
# compile_commands.json):
#   1. clang-tidy with the checks of .clang-tidy: dangling handles and
#      references, use after move, narrowing conversions, unchecked results,
#      and the analyzer's core, C++ and Unix checks;
#   2. clang-query with .ci/reference-into-temporary.query, which finds a
#      reference bound into a temporary object (a fault the compiler reports
#      only for the standard library's containers).
# Any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)

if ! command -v clang-tidy >/dev/null || ! command -v clang-query >/dev/null; then
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends clang-tidy clang-tools
fi
[ -f "$build/compile_commands.json" ] || { echo "tidy: build $build first" >&2; exit 1; }

mapfile -t sources < <(git ls-files 'src/*.cpp')
echo "== clang-tidy over ${#sources[@]} files"
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2>/dev/null

echo "== References into temporaries"
matches=$(clang-query -p "$build" -f .ci/reference-into-temporary.query "${sources[@]}" 2>/dev/null |
  grep 'binds here' || true)
if [ -n "$matches" ]; then
  echo "$matches"
  echo "tidy: a reference into a temporary object dangles" >&2
  exit 1
fi
echo "== Static checks passed"
