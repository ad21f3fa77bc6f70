#!/usr/bin/env bash
# Builds the libraries, korax-opt and the tests in build/ (or $KORAX_BUILD_DIR) and runs all
# tests with ctest, installing first the Debian packages the tests need when missing
# (scripts/deps.sh test). Configures with the tests and without the benchmarks; extra arguments
# go to CMake after that, e.g. -DCMAKE_BUILD_TYPE=Debug.
#
# A passing run prints only ctest's summary (the count of passed tests, the time per label and
# the total time); ninja's progress lines and ctest's line per test go to logs in the build
# directory, which are printed whole when the build or a test fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${KORAX_BUILD_DIR:-$root/build}")"
bash "$root/scripts/deps.sh" test
cmake -S "$root" -B "$build" -G Ninja -DKORAX_BUILD_TESTS=ON -DKORAX_BUILD_BENCH=OFF "$@" \
  >/dev/null
build_log="$build/build-output.log"
test_log="$build/test-output.log"
echo "building in $build"
if ! ninja -C "$build" -j"$(nproc)" >"$build_log" 2>&1; then
  cat "$build_log"
  echo "the build failed (its output: $build_log)" >&2
  exit 1
fi
echo "running the tests"
if ! ctest --test-dir "$build" -j"$(nproc)" --output-on-failure --no-tests=error \
  >"$test_log" 2>&1; then
  cat "$test_log"
  echo "tests failed (the output above: $test_log)" >&2
  exit 1
fi
# The summary starts at the count line; without one the whole output is shown.
summary="$(sed -n '/^[0-9]*% tests passed/,$p' "$test_log")"
if [ -n "$summary" ]; then
  echo "$summary"
else
  cat "$test_log"
fi
