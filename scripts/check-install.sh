#!/usr/bin/env bash
# Installs the build in $KORAX_BUILD_DIR (default build/) into a fresh prefix, then builds and
# runs the consumer project tests/consumer against it (find_package(korax CONFIG)), and runs the
# installed korax-opt on the examples.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${KORAX_BUILD_DIR:-$root/build}")"
prefix="$build/install-check/prefix"
consumer="$build/install-check/consumer"
# The builds' output goes to logs in install-check/, shown when a build fails.
source "$root/scripts/logged.sh"
rm -rf "$build/install-check"
logged "$build/install-check/build-output.log" ninja -C "$build" -j"$(nproc)" korax-opt
cmake --install "$build" --prefix "$prefix" >/dev/null
# The public headers include generated parts; they must be installed beside them.
for h in KORAXEnums KORAXAttributes; do
  test -f "$prefix/include/korax/$h.h.inc" || { echo "not installed: korax/$h.h.inc" >&2; exit 1; }
done
logged "$build/install-check/consumer-output.log" cmake -S "$root/tests/consumer" -B "$consumer" \
  -G Ninja -DCMAKE_PREFIX_PATH="$prefix"
logged "$build/install-check/consumer-output.log" ninja -C "$consumer" -j"$(nproc)"
"$consumer/consumer"
for f in "$root"/examples/*.kir; do
  "$prefix/bin/korax-opt" "$f" >/dev/null
done
echo "install check passed"
