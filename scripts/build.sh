#!/usr/bin/env bash
# Builds korax-opt (and the libraries) in build/ (or $KORAX_BUILD_DIR), installing any missing
# Debian package first. Extra arguments go to CMake, e.g. -DCMAKE_BUILD_TYPE=Debug.
# Afterwards: build/bin/korax-opt examples/kernel.kir
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${KORAX_BUILD_DIR:-$root/build}")"
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
ninja -C "$build" -j"$(nproc)" korax-opt
