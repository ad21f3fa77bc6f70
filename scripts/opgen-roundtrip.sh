#!/usr/bin/env bash
# Tries korax-opgen on random operation definitions (docs/op-definitions.md, "Trying the
# generator on random definitions"): random formats checked, built and round-tripped, random
# builder statements checked and compiled. Builds what it needs in build-opgen-roundtrip/ (or
# $KORAX_ROUNDTRIP_DIR) and prints the counts; the failures are left under its run/failures/.
#   scripts/opgen-roundtrip.sh [--seed N] [--ops N] [--builders N] [--jobs N]
# Defaults: seed 1, 600 operations, 150 builder families, a job per core. Installs first what it
# needs and is missing (scripts/deps.sh test: the compiler, CMake, Ninja, Python 3).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/deps.sh" test
build="$(realpath -m "${KORAX_ROUNDTRIP_DIR:-$root/build-opgen-roundtrip}")"
jobs=$(nproc)
cmake -S "$root/tools/opgen-roundtrip" -B "$build" -G Ninja -DRT_FAMILIES= -DRT_TABLE= \
  >/dev/null
ninja -C "$build" -j"$jobs" korax-opgen korax >/dev/null
exec python3 "$root/tools/opgen-roundtrip/roundtrip.py" --root "$root" --build "$build" \
  --jobs "$jobs" "$@"
