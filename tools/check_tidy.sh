#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy (and the stricter ones of
# app/, catalog/ and index/) on every source of the program and its tools,
# not the tests, in parallel; prints every finding and fails when there is
# one.
#
#   bash tools/check_tidy.sh [BUILD_DIR]
#
# BUILD_DIR is a configured build directory whose compile_commands.json
# gives each source's flags; without it the script configures build-tidy/
# (configuring only, no build). CLANG_TIDY names another clang-tidy.
set -euo pipefail
cd "$(dirname "$0")/.."

tidy="${CLANG_TIDY:-clang-tidy}"
if ! command -v "$tidy" >/dev/null; then
  echo "$tidy is missing (Debian: apt-get install clang-tidy)" >&2
  exit 2
fi
jobs="$(nproc 2>/dev/null || echo 4)"
build="${1:-}"
if [ -z "$build" ]; then
  build=build-tidy
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DQUIV_BENCH=OFF >/dev/null
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "no compile_commands.json in $build: configure it with CMake first" >&2
  exit 2
fi

mapfile -t sources < <(git ls-files 'app/*.cc' 'catalog/*.cc' 'index/*.cc' 'console/*.cc' \
  'services/*.cc' 'tools/*.cc' | grep -v '_test\.cc$')

log="$(mktemp "${TMPDIR:-/tmp}/quivsort-tidy.XXXXXX")"
trap 'rm -f "$log"' EXIT
# One clang-tidy per source; a finding is an error (WarningsAsErrors), so
# any run with one exits non-zero and so does xargs.
status=0
printf '%s\n' "${sources[@]}" |
  xargs -P "$jobs" -n 1 "$tidy" -p "$build" --quiet >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  grep -vE '^[0-9]+ (warnings?|errors?)( and [0-9]+ errors?)? generated\.$' "$log" >&2 || true
  findings="$(grep -c ': error: ' "$log" || true)"
  echo "clang-tidy: $findings findings in the program's sources (see above)" >&2
  exit 1
fi
echo "clang-tidy: ${#sources[@]} sources without findings"
