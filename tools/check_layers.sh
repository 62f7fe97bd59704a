#!/usr/bin/env bash
# Checks the include rules of HACKING.md's Layers section on every source of
# the repository: for each file, every `#include "FOLDER/..."` must name a
# folder that the file's own folder may include. Prints each forbidden
# include with the rule it breaks and fails; prints a summary otherwise.
#
#   bash tools/check_layers.sh [ROOT]    (ROOT: the tree to check, default
#                                         the repository holding this script)

# -h or --help: the comment above is the usage text.
case "${1:-}" in
  -h | --help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

# What each kind of file may include (top folders of the included path), and
# the rule that says so. A unit's test (*_test.cc) beside a source may
# include what the program may, and the tests' own sources.
may_include() {  # file -> "allowed folders|rule"
  local file="$1"
  case "$file" in
    app/*_test.cc | catalog/*_test.cc | index/*_test.cc | console/*_test.cc | services/*_test.cc)
      echo "app catalog index console services tests|a unit's test uses the program and tests/" ;;
    app/*) echo "app catalog index console services|app/ includes the four other folders, never tests/" ;;
    index/*) echo "index catalog services|index/ includes only catalog/ and services/ (and index/)" ;;
    catalog/*) echo "catalog services|catalog/ includes only services/ (and catalog/)" ;;
    console/*) echo "console services|console/ includes only services/ (and console/)" ;;
    services/keyboard_line.h | services/keyboard_line.cc)
      echo "services console|the keyboard line includes only services/ and console/" ;;
    services/*) echo "services|of services/, only the keyboard line includes console/; the rest includes only services/" ;;
    tests/support/key_shapes.h | tests/support/counted_sort.h | tests/support/counted_sort.cc)
      echo "tests console services index|tests/support/ uses console/ and services/; only its key tables and counted sort also index/" ;;
    tests/support/*)
      echo "tests console services|tests/support/ uses console/ and services/; only its key tables and counted sort also index/" ;;
    tests/*) echo "app catalog index console services tests|end-to-end tests and fuzz targets use the program" ;;
    tools/*) echo "catalog console services|tools/ uses catalog/, console/ and services/" ;;
    bench/*) echo "index tests|bench/ uses index/, the test doubles and the key tables" ;;
    *) echo "" ;;
  esac
}

mapfile -t sources < <(git ls-files --cached --others --exclude-standard '*.cc' '*.h')
broken=0
checked=0
for file in "${sources[@]}"; do
  rule="$(may_include "$file")"
  [ -n "$rule" ] || continue
  allowed=" ${rule%%|*} "
  text="${rule#*|}"
  checked=$((checked + 1))
  while IFS=: read -r line included; do
    folder="${included%%/*}"
    [[ "$allowed" == *" $folder "* ]] && continue
    why="$text"
    if [ "$folder" = tests ]; then
      why="no source of the program includes tests/; only *_test.cc files do"
    fi
    echo "$file:$line: includes $included: $why (HACKING.md, Layers)" >&2
    broken=$((broken + 1))
  done < <(grep -n -o '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/[^"]*"' "$file" |
             sed -E 's/^([0-9]+):.*"([^"]*)"/\1:\2/')
done
# The host forms: each host service has a POSIX form and a Windows form,
# files of their own, and the program above them includes only the
# service's shared header. A form's own header is included only by the forms
# of the same host and by tests. The Windows forms are the files named
# *_windows.*; the POSIX forms are those that cmake/host_forms.cmake lists,
# and their own headers these:
posix_form_headers=" console/terminal_display.h console/terminal_keys.h console/terminfo_keys.h "
posix_forms=" $(sed -n '/^set(QUIV_POSIX_FORMS/,/\.cc)$/p' cmake/host_forms.cmake |
  grep -oE '[a-z_]+/[a-z_]+\.cc' | tr '\n' ' ') "
host_of() {  # file -> posix, windows, or nothing for the program above the forms
  case "$1" in
    *_windows.* | *_windows_test.cc) echo windows ;;
    *)
      local unit="${1%_test.cc}"
      unit="${unit%.cc}"
      unit="${unit%.h}"
      if [[ "$posix_forms" == *" $unit.cc "* || "$posix_form_headers" == *" $unit.h "* ]]; then
        echo posix
      fi ;;
  esac
}
for file in "${sources[@]}"; do
  case "$file" in app/* | catalog/* | index/* | console/* | services/* | tools/* | bench/*) ;; *) continue ;; esac
  own="$(host_of "$file")"
  while IFS=: read -r line included; do
    case "$included" in
      *_windows.h) form=windows ;;
      *) [[ "$posix_form_headers" == *" $included "* ]] && form=posix || continue ;;
    esac
    [ "$own" = "$form" ] && continue
    case "$file" in *_test.cc) [ -z "$own" ] && continue ;; esac
    echo "$file:$line: includes $included: a host form's own header is included only by" \
      "the forms of the same host and their tests; the program includes the shared header" \
      "(HACKING.md, Layers)" >&2
    broken=$((broken + 1))
  done < <(grep -n -o '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/[^"]*"' "$file" |
             sed -E 's/^([0-9]+):.*"([^"]*)"/\1:\2/')
done

# Above the host forms the program is one source for both hosts: none of
# its units includes a POSIX header of the file system or the process
# (their files, descriptors and users are the host services' terms). The
# POSIX forms and tests may; tools/ and bench/ are built for Linux alone.
for file in "${sources[@]}"; do
  case "$file" in app/* | catalog/* | index/* | console/* | services/*) ;; *) continue ;; esac
  case "$file" in *_test.cc) continue ;; esac
  [ -z "$(host_of "$file")" ] || continue
  while IFS=: read -r line included; do
    echo "$file:$line: includes <$included>: only a host service's POSIX form includes" \
      "a POSIX header; the program above the forms takes the services' own terms" \
      "(HACKING.md, Layers)" >&2
    broken=$((broken + 1))
  done < <(grep -n -o -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(sys/stat|sys/file|fcntl|unistd)\.h>' "$file" |
             sed -E 's/^([0-9]+):.*<([^>]*)>/\1:\2/')
done

if [ "$broken" -gt 0 ]; then
  echo "layers: $broken forbidden include(s); see HACKING.md, Layers" >&2
  exit 1
fi
echo "layers: $checked sources keep the include rules"
