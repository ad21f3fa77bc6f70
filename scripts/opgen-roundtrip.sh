#!/usr/bin/env bash
# Tries korax-opgen on random operation definitions (docs/op-definitions.md, "Trying the
# generator on random definitions"): random formats checked, built and round-tripped, random
# builder statements checked and compiled. Builds what it needs in build-opgen-roundtrip/ (or
# $KORAX_ROUNDTRIP_DIR) and prints the counts; the failures are left under its run/failures/.
#   scripts/opgen-roundtrip.sh [--seed N] [--ops N] [--builders N] [--jobs N] [--timeout S]
#                              [--root DIR] [--build DIR]
# Defaults: seed 1, 600 operations, 150 builder families, a job per core. Installs first what it
# needs and is missing (scripts/deps.sh test: the compiler, CMake, Ninja, Python 3). --help
# prints the usage and does nothing else.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
root="$here"
build="$(realpath -m "${KORAX_ROUNDTRIP_DIR:-$root/build-opgen-roundtrip}")"
jobs=$(nproc)

usage() {
  cat <<USAGE
usage: scripts/opgen-roundtrip.sh [--seed N] [--ops N] [--builders N] [--jobs N] [--timeout S]
                                  [--root DIR] [--build DIR]
Tries korax-opgen on random operation definitions: random formats checked, built and read
back, random builder statements checked and compiled. Prints the counts; the failures are left
under the build directory's run/failures/.
  --seed N      the seed that decides every definition (default 1)
  --ops N       the random operations written (default 600)
  --builders N  the random builder families written (default 150)
  --jobs N      the jobs run at once (default: one per core, $jobs)
  --timeout S   the seconds that one run of the round-trip program may take (default 600)
  --root DIR    the checkout whose generator and definitions are tried (default: the one
                holding this script, $root)
  --build DIR   where it builds and runs (default: \$KORAX_ROUNDTRIP_DIR, else
                build-opgen-roundtrip/ in the checkout holding this script; now $build)
  -h, --help    prints this and does nothing else
USAGE
}

# The options that the build reads too; the others go on to roundtrip.py, which refuses those it
# does not know.
rest=()
while (($# > 0)); do
  case "$1" in
  -h | --help)
    usage
    exit 0
    ;;
  --root=* | --build=* | --jobs=*)
    set -- "${1%%=*}" "${1#*=}" "${@:2}"
    ;;
  --root | --build | --jobs)
    if (($# < 2)); then
      echo "opgen-roundtrip.sh: $1 needs a value" >&2
      exit 2
    fi
    case "$1" in
    --root) root="$(realpath -m "$2")" ;;
    --build) build="$(realpath -m "$2")" ;;
    --jobs) jobs="$2" ;;
    esac
    shift 2
    ;;
  *)
    rest+=("$1")
    shift
    ;;
  esac
done

bash "$here/scripts/deps.sh" test
cmake -S "$root/tools/opgen-roundtrip" -B "$build" -G Ninja -DRT_FAMILIES= -DRT_TABLE= \
  >/dev/null
ninja -C "$build" -j"$jobs" korax-opgen korax >/dev/null
exec python3 "$root/tools/opgen-roundtrip/roundtrip.py" --root "$root" --build "$build" \
  --jobs "$jobs" "${rest[@]}"
