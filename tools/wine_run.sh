#!/usr/bin/env bash
# Runs a cross-built Windows program under wine, as the Windows build's
# tests do (ctest's emulator):
#
#   bash tools/wine_run.sh PROGRAM.exe [ARGUMENTS...]
#   bash tools/wine_run.sh --console PROGRAM.exe [ARGUMENTS...]
#   bash tools/wine_run.sh --start-server BUILD_DIR   (only the server's start)
#
# With --console the program runs in a console of its own: on a
# pseudo-terminal of 100 x 30 (made by `script`), on which wine gives it a
# console whatever standard input and output are.
#
# The wine prefix is a scratch directory of its own (QUIV_WINEPREFIX, else
# wine-prefix beside the program's build directory), made on first use; a
# wine server for it is started once, under a lock, so that tests run in
# parallel share it instead of each starting one. It ends by itself a minute
# after its last program (or `WINEPREFIX=... wineserver -k`). Wine's own
# diagnostics are silenced, so standard error carries the program's alone;
# the locale is UTF-8, so that arguments reach the program's wide command
# line as typed.

# -h or --help: the comment above is the usage text.
case "${1:-}" in
  -h | --help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac
set -euo pipefail
program="$1"
shift
only_server=false
in_console=false
if [ "$program" = --console ]; then
  in_console=true
  program="$1"
  shift
fi
if [ "$program" = --start-server ]; then
  only_server=true
  QUIV_WINEPREFIX="${QUIV_WINEPREFIX:-$1/wine-prefix}"
fi
if [ -z "${QUIV_WINEPREFIX:-}" ]; then
  build_dir="$(cd "$(dirname "$program")" && pwd)"
  while [ "$build_dir" != / ] && [ ! -f "$build_dir/CMakeCache.txt" ]; do
    build_dir="$(dirname "$build_dir")"
  done
  [ "$build_dir" = / ] && build_dir="$(cd "$(dirname "$program")" && pwd)"
  QUIV_WINEPREFIX="$build_dir/wine-prefix"
fi
export WINEPREFIX="$QUIV_WINEPREFIX"
export WINEDEBUG=-all
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# No window of wine's own (a display server may be absent, as on CI).
unset DISPLAY WAYLAND_DISPLAY
# Wine's desktop integration writes menus and file types under the home
# directory, which may be the directory the program runs in: wine gets a
# home of its own beside its prefix, and its menu builder is off, so that
# nothing of wine's is left beside the program's files.
export HOME="$WINEPREFIX-home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
mkdir -p "$HOME"

# Seconds the wine server stays up after its last program has ended.
server_linger=60
mkdir -p "$WINEPREFIX"
(
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1 || true
  fi
  # Starts the server unless one is up for this prefix already; it leaves
  # no process in this shell and holds not the lock, which is free again
  # at once. A new server's first program starts wine's own services: with
  # its output on a pipe (as under ctest) that takes a minute, on a file a
  # fraction of a second, so a program that does nothing goes first.
  if wineserver -p"$server_linger" >/dev/null 2>&1 9>&-; then
    wine cmd /c exit 0 </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$WINEPREFIX.lock"
"$only_server" && exit 0
if "$in_console"; then
  export TERM="${TERM:-xterm}"
  # script's input is a pipe that never ends and never carries a byte (a
  # FIFO held open both ways, gone from the file system at once): at the end
  # of its input script would send the terminal's end-of-file character,
  # which would reach the program as a key.
  quiet_input="$(mktemp -u "${TMPDIR:-/tmp}/quiv-console.XXXXXX")"
  mkfifo "$quiet_input"
  exec 5<>"$quiet_input"
  rm -f "$quiet_input"
  exec script -qec "stty cols 100 rows 30; exec wine $(printf '%q ' "$program" "$@")" /dev/null \
    <&5 5<&-
fi
exec wine "$program" "$@"
