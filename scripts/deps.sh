#!/usr/bin/env bash
# Installs the Debian packages that a step needs, only those that are missing:
#
#   scripts/deps.sh build    a C++ compiler, CMake, Ninja, xxHash (the libraries and korax-opt)
#   scripts/deps.sh test     build + GoogleTest/GoogleMock and Python 3 (the IR test runner)
#   scripts/deps.sh bench    build + Google Benchmark
#   scripts/deps.sh clang    clang-14 with its sanitizer and fuzzer runtimes (sanitizer and fuzz
#                            builds)
#
# Several steps may be named at once. Programs count as present when they are on PATH (however
# they were installed); libraries when their Debian package is installed. With nothing missing
# it does nothing and prints nothing. Otherwise it prints one line naming the packages and runs
# apt-get (through sudo when not root) with its output in a log, shown only when it fails.
set -euo pipefail

steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(build)

need=()
add() { [[ " ${need[*]} " == *" $1 "* ]] || need+=("$1"); }
# A program: missing when none of the commands is on PATH.
program() {
  local pkg="$1" cmd
  shift
  for cmd in "$@"; do
    command -v "$cmd" >/dev/null 2>&1 && return 0
  done
  add "$pkg"
}
# A library: missing unless dpkg has it fully installed ("dpkg -s" also succeeds for a package
# that was removed and left only its configuration files behind). Without dpkg there is no
# telling; CMake then reports what it cannot find.
library() {
  command -v dpkg-query >/dev/null 2>&1 || return 0
  dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q "install ok installed" || add "$1"
}

for step in "${steps[@]}"; do
  case "$step" in
  build | test | bench)
    program g++ c++ g++
    program cmake cmake
    program ninja-build ninja
    library libxxhash-dev
    ;;&
  test)
    library libgtest-dev
    library libgmock-dev
    program python3 python3
    ;;
  bench) library libbenchmark-dev ;;
  clang)
    program clang-14 clang++-14
    library libclang-rt-14-dev
    ;;
  build) ;;
  *)
    echo "deps.sh: unknown step '$step' (build, test, bench or clang)" >&2
    exit 2
    ;;
  esac
done
[ ${#need[@]} -gt 0 ] || exit 0

if ! command -v apt-get >/dev/null 2>&1; then
  echo "deps.sh: missing ${need[*]}; install them (only apt-get is known here)" >&2
  exit 1
fi
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "deps.sh: missing ${need[*]}; run as root or install sudo" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "installing ${need[*]} (apt-get, for: ${steps[*]})"
log="$(mktemp "${TMPDIR:-/tmp}/korax-deps.XXXXXX")"
# sudo clears the environment, hence env for the frontend setting.
if "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update >"$log" 2>&1 &&
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}" >>"$log" 2>&1; then
  rm -f "$log"
else
  echo "deps.sh: apt-get failed; its output (kept in $log):" >&2
  cat "$log" >&2
  exit 1
fi
