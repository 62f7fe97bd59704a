#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang (libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer) in build-fuzz and runs each for SECONDS
# seconds (default 20) on a scratch copy of its seed corpus, so that the
# repository's corpus is never changed. Prints one line per target with its
# executions; fails when any target finds a crash, a leak or a timeout.

# -h or --help: the comment above is the usage text.
case "${1:-}" in
  -h | --help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-20}"
build=build-fuzz
jobs="$(nproc 2>/dev/null || echo 4)"

CXX="${FUZZ_CXX:-clang++}" cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUIV_FUZZ=ON -DQUIV_BENCH=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target fuzzers -j"$jobs" >/dev/null

scratch="$(mktemp -d "${TMPDIR:-/tmp}/quivsort-fuzzing.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

failed=0
summary=()
for source in tests/fuzz/*.cc; do
  name="$(basename "$source" .cc)"
  corpus="$scratch/$name/corpus"
  artifacts="$scratch/$name/artifacts"
  mkdir -p "$corpus" "$artifacts"
  [ -d "tests/fuzz/corpus/$name" ] && cp -R "tests/fuzz/corpus/$name/." "$corpus/"
  log="$scratch/$name/log"
  status=0
  "$build/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 -max_len=8192 \
    -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1 || status=$?
  executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  crashes="$(find "$artifacts" -type f | wc -l)"
  if [ "$status" -ne 0 ] || [ "$crashes" -ne 0 ]; then
    failed=1
    summary+=("$(printf '%-22s FAILED  executions %s, exit %s, artifacts %s' "$name" "${executions:-?}" "$status" "$crashes")")
    echo "---- $name (last lines of its log)" >&2
    tail -40 "$log" >&2
    for artifact in "$artifacts"/*; do
      [ -f "$artifact" ] || continue
      mkdir -p "$build/fuzz-artifacts"
      cp "$artifact" "$build/fuzz-artifacts/"
      echo "artifact kept: $build/fuzz-artifacts/$(basename "$artifact")" >&2
    done
  else
    summary+=("$(printf '%-22s ok      executions %s, crashes 0' "$name" "${executions:-?}")")
  fi
done

echo "fuzzing, ${seconds} s per target:"
printf '  %s\n' "${summary[@]}"
exit "$failed"
