#!/usr/bin/env bash
# Times a whole sort run on a catalogue of 4500 data records without a
# terminal, side by side in the same run with `cp` of the same file and GNU
# `sort` ordering the same records as text lines by their first 12 bytes,
# and counts the run's system calls with strace.
#
#   bash bench/whole_run.sh [REPEATS]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
repeats="${1:-20}"
build="$top/build"
[ -x "$build/quivsort" ] || { cmake --preset default >/dev/null && cmake --build --preset default; }

work="$(mktemp -d "${TMPDIR:-/tmp}/quivsort-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$build/tools/make_sample_catalogue" "$work/original.dat" 4500 7
# The same records as text lines, for GNU sort.
"$build/tools/show_catalogue" "$work/original.dat" 2 | cut -c8- > "$work/lines.txt"

now() { date +%s%N; }
run_quivsort() {
  cp "$work/original.dat" "$work/run/VOLMARK.DAT"
  (cd "$work/run" && "$build/quivsort" volmark.dat </dev/null >/dev/null)
}
mkdir -p "$work/run"

measure() {  # name, command...
  local name="$1"; shift
  "$@"  # warm up
  local start end
  start=$(now)
  for _ in $(seq "$repeats"); do "$@"; done
  end=$(now)
  echo $(( (end - start) / repeats / 1000 ))
}

copy_only() { cp "$work/original.dat" "$work/run/COPY.DAT"; }
sort_lines() { LC_ALL=C sort -s -k1.1,1.12 "$work/lines.txt" > "$work/sorted.txt"; }

t_cp=$(measure cp copy_only)
t_sort=$(measure sort sort_lines)
t_copy_and_run=$(measure quivsort run_quivsort)
# The run's own time: take out the cp that restores the catalogue each time.
t_run=$(( t_copy_and_run - t_cp ))

echo "records: 4500 data records, $(stat -c %s "$work/original.dat") bytes; $repeats repeats"
echo "quivsort sort run : ${t_run} us"
echo "cp of the file    : ${t_cp} us   (run / cp = $(awk "BEGIN{printf \"%.1f\", $t_run/$t_cp}"))"
echo "GNU sort of lines : ${t_sort} us   (run / sort = $(awk "BEGIN{printf \"%.2f\", $t_run/$t_sort}"))"

if command -v strace >/dev/null; then
  cp "$work/original.dat" "$work/run/VOLMARK.DAT"
  (cd "$work/run" && strace -f -c -o "$work/strace.txt" "$build/quivsort" volmark.dat </dev/null >/dev/null)
  echo "system calls of one run (strace -c):"
  grep -E 'pread64|pwrite64| write$| read$|openat|fsync|rename|total' "$work/strace.txt" | sed 's/^/  /'
fi
