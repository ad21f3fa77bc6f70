#!/usr/bin/env bash
# Builds everything with the tests in build/ (or $KORAX_BUILD_DIR) and runs all tests with
# ctest, installing any missing Debian package first. Extra arguments go to CMake, e.g.
# -DKORAX_SANITIZE=address,undefined.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${KORAX_BUILD_DIR:-$root/build}")"
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DKORAX_BUILD_TESTS=ON "$@" >/dev/null
ninja -C "$build" -j"$(nproc)"
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure --no-tests=error
