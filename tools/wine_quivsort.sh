#!/usr/bin/env bash
# Runs the cross-built Windows program under wine as if it were the Linux
# program, for the differential runner (and by hand):
#
#   bash tools/wine_quivsort.sh [QUIVSORT ARGUMENTS...]
#   bash tools/differential_run.sh build/quivsort tools/wine_quivsort.sh
#
# The program is build-windows/quivsort.exe of this tree, or the one that
# QUIV_WINDOWS_PROGRAM names. Every argument goes to the program (its
# --help too), which runs through tools/wine_run.sh (a wine
# prefix of its own, wine's diagnostics silenced, a UTF-8 locale). Its exit
# code is the program's.

set -euo pipefail
tools="$(cd "$(dirname "$0")" && pwd)"
program="${QUIV_WINDOWS_PROGRAM:-$tools/../build-windows/quivsort.exe}"
exec bash "$tools/wine_run.sh" "$program" "$@"
