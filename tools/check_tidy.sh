#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy (and the stricter ones of
# app/, catalog/ and index/) on every source of the program and its tools,
# not the tests, in parallel, and looks for record fields taken at bare
# column numbers; prints every finding and fails when there is one.
#
#   bash tools/check_tidy.sh [BUILD_DIR]
#
# BUILD_DIR is a configured build directory whose compile_commands.json
# gives each source's flags; without it the script configures build-tidy/
# (configuring only, no build). CLANG_TIDY names another clang-tidy.

# -h or --help: the comment above is the usage text.
case "${1:-}" in
  -h | --help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac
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
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DQUIV_TOOLS=ON \
    -DQUIV_BENCH=OFF >/dev/null
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "no compile_commands.json in $build: configure it with CMake first" >&2
  exit 2
fi

failed=0

# clang-tidy lets a number through in the initializer of a const variable
# (`const Text code = MiddlePart(text, 24, 3);`), so a part of a text taken
# at a bare number in app/, catalog/ or index/ is looked for here as well:
# a record's fields are taken by their names in catalog/record_fields.h.
if git grep -nE '\b(LeftPart|MiddlePart|RightPart)\(.*,[[:space:]]*[0-9]+[[:space:]]*[,)]' \
  -- 'app/*.cc' 'app/*.h' 'catalog/*.cc' 'catalog/*.h' 'index/*.cc' 'index/*.h' \
  ':!*_test.cc' ':!catalog/record_fields.h' >&2; then
  echo "a part of a text taken at a bare number (above): take a record's field with" \
    "FieldOf and its name in catalog/record_fields.h, or name the number" >&2
  failed=1
fi

# The Windows forms (*_windows.cc) are built only by the cross build, whose
# compile commands are the cross compiler's; they are left out here.
mapfile -t sources < <(git ls-files 'app/*.cc' 'catalog/*.cc' 'index/*.cc' 'console/*.cc' \
  'services/*.cc' 'tools/*.cc' | grep -v '_test\.cc$' | grep -v '_windows\.cc$')
log="$(mktemp "${TMPDIR:-/tmp}/quivsort-tidy.XXXXXX")"
trap 'rm -f "$log"' EXIT
# One clang-tidy per source; a finding is an error (WarningsAsErrors), so a
# run with one exits non-zero, and so does xargs.
status=0
printf '%s\n' "${sources[@]}" |
  xargs -P "$jobs" -n 1 "$tidy" -p "$build" --quiet >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  grep -vE '^[0-9]+ (warnings?|errors?)( and [0-9]+ errors?)? generated\.$' "$log" >&2 || true
  echo "clang-tidy: $(grep -c ': error: ' "$log" || true) findings in the program's sources" \
    "(above)" >&2
  failed=1
fi
[ "$failed" -eq 0 ] || exit 1
echo "clang-tidy: ${#sources[@]} sources without findings"
