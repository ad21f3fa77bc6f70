#!/usr/bin/env bash
# Builds the libraries, korax-opt and the tests in build/ (or $KORAX_BUILD_DIR) and runs all
# tests with ctest, installing first the Debian packages the tests need when missing
# (scripts/deps.sh test). Configures with the tests and without the benchmarks; extra arguments
# go to CMake after that, e.g. -DCMAKE_BUILD_TYPE=Debug.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${KORAX_BUILD_DIR:-$root/build}")"
bash "$root/scripts/deps.sh" test
cmake -S "$root" -B "$build" -G Ninja -DKORAX_BUILD_TESTS=ON -DKORAX_BUILD_BENCH=OFF "$@" \
  >/dev/null
ninja -C "$build" -j"$(nproc)"
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure --no-tests=error
