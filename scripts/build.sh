#!/usr/bin/env bash
# Builds korax-opt (and the libraries) in build/ (or $KORAX_BUILD_DIR), installing first the
# Debian packages the build needs when missing (scripts/deps.sh build). Configures without the
# tests and the benchmarks; extra arguments go to CMake after that, e.g. -DCMAKE_BUILD_TYPE=Debug.
# Afterwards: build/bin/korax-opt examples/kernel.kir
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${KORAX_BUILD_DIR:-$root/build}")"
bash "$root/scripts/deps.sh" build
cmake -S "$root" -B "$build" -G Ninja -DKORAX_BUILD_TESTS=OFF -DKORAX_BUILD_BENCH=OFF "$@" \
  >/dev/null
ninja -C "$build" -j"$(nproc)" korax-opt
