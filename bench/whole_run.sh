#!/usr/bin/env bash
# Whole runs on catalogues of 4500 data records without a terminal, each
# timed side by side with its partner in interleaved rounds (medians):
#   - the sort run beside the least its files can cost (bench/sort_limit:
#     the catalogue read once, the backup and the new catalogue written as
#     new files, both flushed and renamed, the directory flushed);
#   - the listing run, its file name piped, beside the least its files can
#     cost (bench/listing_limit: the catalogue read once, the listing
#     written once);
#   - the sort run beside the transfer limit of a record at a time
#     (bench/transfer_limit: a read and a write per record, one fsync);
#   - a catalogue of 4500 equal names beside one of 4500 distinct names;
#   - with QUIV_BASELINE=/path/to/an/older/quivsort, the run beside that
#     build's run of the same catalogue;
# then a user's cp + GNU sort + sync of the same data, each job's
# instructions beside its bare program's (callgrind, or perf where valgrind
# is missing), and the run's system calls counted with strace.
#
#   bash bench/whole_run.sh [ROUNDS]

# -h or --help: the comment above is the usage text.
case "${1:-}" in
  -h | --help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-40}"
build="${QUIV_BUILD:-$top/build}"
if [ ! -x "$build/quivsort" ] || [ ! -x "$build/bench/side_by_side" ]; then
  cmake --preset default >/dev/null && cmake --build --preset default
fi
quivsort="$build/quivsort"
side="$build/bench/side_by_side"

work="$(mktemp -d "${TMPDIR:-/tmp}/quivsort-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run"
"$build/tools/make_sample_catalogue" "$work/sample.dat" 4500 7
"$build/tools/make_sample_catalogue" "$work/distinct.dat" 4500 7 distinct
"$build/tools/make_sample_catalogue" "$work/equal.dat" 4500 7 equal
echo "catalogues: 4500 data records, $(stat -c %s "$work/sample.dat") bytes; $rounds rounds each"

# With a baseline, its runs join the same rounds, so that both builds'
# ratios to the bare programs come from one run of the machine.
marker="$(printf '\xe2\x96\x91-\xe2\x96\x91')"
baseline_sort=()
baseline_listing=()
if [ -n "${QUIV_BASELINE:-}" ]; then
  baseline_sort=("baseline sort run=$QUIV_BASELINE volmark.dat")
  baseline_listing=("baseline listing run=<$work/answer.txt $QUIV_BASELINE volmark.dat $marker")
fi
printf 'LIST.TXT\n' > "$work/answer.txt"

echo "the sort run beside the least its files can cost:"
"$side" "$rounds" "$work/sample.dat" "$work/run" \
  "sort limit=$build/bench/sort_limit {}" "sort run=$quivsort volmark.dat" \
  "${baseline_sort[@]}"

echo "the listing run (name piped) beside the least its files can cost:"
"$side" "$rounds" "$work/sample.dat" "$work/run" \
  "listing limit=$build/bench/listing_limit {} $work/run/LIST.TXT" \
  "listing run=<$work/answer.txt $quivsort volmark.dat $marker" "${baseline_listing[@]}"

echo "the sort run beside a read and a write per record:"
"$side" "$rounds" "$work/sample.dat" "$work/run" \
  "transfer limit=$build/bench/transfer_limit {}" "sort run=$quivsort volmark.dat"

echo "4500 equal names beside 4500 distinct names:"
"$side" "$rounds" "$work/distinct.dat" "$work/run" \
  "distinct names=$quivsort volmark.dat" "equal names=@$work/equal.dat $quivsort volmark.dat"

if [ -n "${QUIV_BASELINE:-}" ]; then
  echo "this build beside $QUIV_BASELINE:"
  "$side" "$rounds" "$work/sample.dat" "$work/run" \
    "baseline=$QUIV_BASELINE volmark.dat" "this build=$quivsort volmark.dat"
fi

# What a user would do by hand: copy the file, sort its records as text
# lines by their first 12 bytes, flush.
"$build/tools/show_catalogue" "$work/sample.dat" 2 | cut -c8- > "$work/lines.txt"
cat > "$work/by_hand.sh" <<EOS
#!/bin/sh
cp "$work/sample.dat" "$work/run/COPY.DAT" && LC_ALL=C sort -s -k1.1,1.12 "$work/lines.txt" > "$work/run/SORTED.TXT" && sync
EOS
chmod +x "$work/by_hand.sh"
echo "the sort run beside cp + GNU sort + sync:"
"$side" "$rounds" "$work/sample.dat" "$work/run" \
  "cp + sort + sync=$work/by_hand.sh" "sort run=$quivsort volmark.dat"

# The instructions of one run of a command in the work directory, on a
# fresh copy of the catalogue, with standard input from INPUT:
#   instructions INPUT COMMAND...
# Callgrind counts every instruction of the process, the same on every
# run; perf counts those of user space, which drift by a few hundred.
instructions() {
  local input="$1"
  shift
  cp "$work/sample.dat" "$work/run/VOLMARK.DAT"
  rm -f "$work/run/LIST.TXT"
  if command -v valgrind >/dev/null; then
    (cd "$work/run" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" \
      <"$input" 2>&1 >/dev/null | sed -n 's/.*Collected : //p')
  else
    (cd "$work/run" && perf stat -x, -e instructions:u "$@" <"$input" 2>&1 >/dev/null |
      sed -n 's/^\([0-9]*\),.*instructions.*/\1/p')
  fi
}
# Instructions as millions, with two decimals.
millions() { awk -v n="$1" 'BEGIN { printf "%6.2f M", n / 1e6 }'; }

# Whether perf counts instructions here (a virtual machine often has no
# counters: perf then prints "<not supported>").
perf_counts() {
  command -v perf >/dev/null &&
    perf stat -x, -e instructions:u true 2>&1 >/dev/null | grep -q '^[0-9][0-9]*,'
}

if command -v valgrind >/dev/null || perf_counts; then
  echo "instructions of one run beside the bare program's:"
  sort_run="$(instructions /dev/null "$quivsort" volmark.dat)"
  sort_bare="$(instructions /dev/null "$build/bench/sort_limit" "$work/run/VOLMARK.DAT")"
  listing_run="$(instructions "$work/answer.txt" "$quivsort" volmark.dat "$marker")"
  listing_bare="$(instructions /dev/null "$build/bench/listing_limit" "$work/run/VOLMARK.DAT" \
    "$work/run/LIST.TXT")"
  echo "  sort run     $(millions "$sort_run")   sort limit     $(millions "$sort_bare")"
  echo "  listing run  $(millions "$listing_run")   listing limit  $(millions "$listing_bare")"
  if [ -n "${QUIV_BASELINE:-}" ]; then
    echo "  baseline sort run     $(millions "$(instructions /dev/null "$QUIV_BASELINE" volmark.dat)")"
    echo "  baseline listing run  $(millions "$(instructions "$work/answer.txt" "$QUIV_BASELINE" \
      volmark.dat "$marker")")"
  fi
else
  echo "instructions not counted: neither valgrind nor perf with an instruction counter is there"
fi

if command -v strace >/dev/null; then
  cp "$work/sample.dat" "$work/run/VOLMARK.DAT"
  (cd "$work/run" && strace -f -c -o "$work/strace.txt" "$quivsort" volmark.dat </dev/null >/dev/null)
  echo "system calls of one run (strace -c):"
  grep -E 'pread64|pwrite64| write$| read$|openat|fsync|rename|flock|total' "$work/strace.txt" | sed 's/^/  /'
fi
