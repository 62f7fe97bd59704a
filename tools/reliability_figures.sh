#!/usr/bin/env bash
# Usage: bash tools/reliability_figures.sh BUILD_DIR [FUZZ_SECONDS]
#
# Runs the tests whose figures docs/reliability.md gives, each test in a
# process of its own and one after another (the kills and the concurrent
# runs time themselves against a quiet machine), gathers the one-line
# summaries they print ("[ tag      ] ..."), and writes them into the
# figures blocks of docs/reliability.md, each stamped with this command and
# the date. With FUZZ_SECONDS it also runs every fuzz target that long
# through tools/run_fuzzers.sh and writes its block; without, the fuzzing
# block keeps its earlier figures and stamp. Nothing is written when a test
# or a fuzz target fails. Slow (minutes): not part of continuous integration.
#
# A figures block in the page is the text between a line
#   <!-- figures NAME -->
# and the next line
#   <!-- end of figures -->
# where NAME is a test suite (FaultInjectionTest, ...) or "fuzzing"; the
# text around the blocks is written by hand and left alone.

# -h or --help: the comment above is the usage text.
case "${1:-}" in
  -h | --help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: bash tools/reliability_figures.sh BUILD_DIR [FUZZ_SECONDS]" >&2
  exit 2
fi
build="$(cd "$1" && pwd)"
fuzz_seconds="${2:-}"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
page="$source_dir/docs/reliability.md"
# The page names a build directory inside the source tree as it lies there,
# and one elsewhere only as BUILD_DIR: a path of one machine tells a reader
# nothing.
case "$build/" in
  "$source_dir"/*) shown_build="${build#"$source_dir"/}" ;;
  *) shown_build=BUILD_DIR ;;
esac
command="bash tools/reliability_figures.sh $shown_build${fuzz_seconds:+ $fuzz_seconds}"

# The suites whose summaries the page gives, in the order of the page.
suites=(FaultInjectionTest PutInPlaceUnitTest PutInPlaceTest CrashSafetyTest ConcurrentRunsTest InterferenceTest
  SharedDirectoryTest EndingSignalsTest HostileStreamsTest OutOfMemoryTest FullDiskTest)
programs=(end_to_end_tests tmux_tests)

cmake --build "$build" --target "${programs[@]}" >/dev/null
for program in "${programs[@]}"; do
  if [ ! -x "$build/$program" ]; then
    echo "$build/$program is missing (tmux_tests needs tmux when configuring)" >&2
    exit 1
  fi
done

scratch="$(mktemp -d "${TMPDIR:-/tmp}/quivsort-figures.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# The tests of `program` as Suite.Name, one a line.
list_tests() {
  "$build/$1" --gtest_list_tests | awk '
    /^[^ ]/ { suite = $1; next }
    /^  [^ ]/ { print suite $1 }'
}

failed=0
for program in "${programs[@]}"; do
  while read -r test; do
    suite="${test%%.*}"
    case " ${suites[*]} " in *" $suite "*) ;; *) continue ;; esac
    log="$scratch/$test.log"
    echo "running $test" >&2
    if ! "$build/$program" --gtest_filter="$test" >"$log" 2>&1; then
      echo "---- $test failed; its last lines:" >&2
      tail -30 "$log" >&2
      failed=1
      continue
    fi
    {
      grep -E '^\[ [a-z][a-z ]*\] ' "$log" || true
      if grep -q '^\[  SKIPPED \]' "$log"; then echo "[ skipped  ] $test"; fi
    } >>"$scratch/$suite.figures"
  done < <(list_tests "$program")
done

if [ -n "$fuzz_seconds" ]; then
  if bash "$source_dir/tools/run_fuzzers.sh" "$fuzz_seconds" >"$scratch/fuzz.log"; then
    sed -n 's/^  //p' "$scratch/fuzz.log" >"$scratch/fuzzing.figures"
  else
    cat "$scratch/fuzz.log" >&2
    failed=1
  fi
fi

if [ "$failed" -ne 0 ]; then
  echo "a run failed: $page is left as it was" >&2
  exit 1
fi

stamp="Made by \`$command\` on $(date -u '+%Y-%m-%d %H:%M') UTC ($(nproc) cores):"
awk -v figures="$scratch" -v stamp="$stamp" '
  /^<!-- figures [A-Za-z]+ -->$/ {
    print
    name = $3
    file = figures "/" name ".figures"
    if ((getline line < file) > 0) {
      replacing = 1
      print ""
      print stamp
      print ""
      print "```text"
      print line
      while ((getline line < file) > 0) print line
      print "```"
      print ""
    }
    next
  }
  /^<!-- end of figures -->$/ { replacing = 0 }
  !replacing { print }
' "$page" >"$scratch/page.md"
for file in "$scratch"/*.figures; do
  name="$(basename "$file" .figures)"
  grep -q "^<!-- figures $name -->\$" "$page" || echo "no figures block for $name in $page" >&2
done
cp "$scratch/page.md" "$page"
echo "figures written to $page" >&2
