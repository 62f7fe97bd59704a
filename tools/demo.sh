#!/usr/bin/env bash
# Builds quivsort and runs it on a sample catalogue in a scratch directory of
# its own, leaving the user's files alone: first the sort, then the listing.
# Each run's exit code is shown (0: done; see the manual page for the rest).

# -h or --help: the comment above is the usage text.
case "${1:-}" in
  -h | --help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash tools/install_dependencies.sh
cmake --preset default >/dev/null
cmake --build --preset default --target quivsort make_sample_catalogue show_catalogue

scratch="$(mktemp -d "${TMPDIR:-/tmp}/quivsort-demo.XXXXXX")"
echo "Sample catalogue in $scratch"
build/tools/make_sample_catalogue "$scratch/volmark.dat" 300
cd "$scratch"

# Runs the command given and prints its exit code, without ending the demo
# when it is not 0.
show_exit_code() {
  local status=0
  "$@" || status=$?
  echo
  echo "(exit code $status)"
}

echo "--- Sorting volmark.dat (press a key if asked) ---"
show_exit_code "$top/build/quivsort" volmark.dat
echo
echo "--- The first records of the sorted catalogue ---"
"$top/build/tools/show_catalogue" volmark.dat 1 12

echo
echo "--- Writing the listing by band code to listing.txt ---"
printf 'listing.txt\n' | show_exit_code "$top/build/quivsort" volmark.dat "$(printf '\u2591-\u2591')"
echo
echo "--- The start of listing.txt ---"
head -n 8 listing.txt | iconv -f CP437 -t UTF-8 2>/dev/null || head -n 8 listing.txt
echo
echo "The files stay in $scratch"
