#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that quivsort needs and that
# this machine lacks; does nothing when all are present.
#
#   bash tools/install_dependencies.sh               build, tests, benchmarks,
#                                                    fuzzing, the format check,
#                                                    clang-tidy and the Windows
#                                                    program's cross build
#   bash tools/install_dependencies.sh --build-only  only what building the
#                                                    Linux program needs

# -h or --help: the comment above is the usage text.
case "${1:-}" in
  -h | --help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac
set -euo pipefail

# Building the program: the compiler, CMake and make, the terminal library.
build_packages=(cmake g++ make libncurses-dev)
# The tests (GoogleTest, tmux for those on a terminal), the benchmarks and
# their system-call count, the fuzz targets (clang), the format check and
# clang-tidy's checks.
test_packages=(libgtest-dev libgmock-dev tmux libbenchmark-dev strace
               clang libclang-rt-14-dev clang-format clang-tidy)
# The Windows program (the windows preset): the MinGW-w64 cross compiler with
# POSIX threads, GoogleTest's sources to build its tests with it, and wine to
# run them.
windows_packages=(g++-mingw-w64-x86-64-posix googletest wine wine64)

case "${1:-}" in
  "") packages=("${build_packages[@]}" "${test_packages[@]}" "${windows_packages[@]}") ;;
  --build-only) packages=("${build_packages[@]}") ;;
  *) echo "usage: bash tools/install_dependencies.sh [--build-only]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
