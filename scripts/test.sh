#!/usr/bin/env bash
# Builds the libraries, korax-opt and the tests in build/ (or $KORAX_BUILD_DIR) and runs all
# tests with ctest, installing first the Debian packages the tests need when missing
# (scripts/deps.sh test). Configures with the tests and without the benchmarks; extra arguments
# go to CMake after that, e.g. -DCMAKE_BUILD_TYPE=Debug.
#
# A passing run prints "building in DIR", "running the tests" and ctest's summary (the count of
# passed tests, the time per label and the total time), after deps.sh's line when it installs
# packages; ninja's progress lines and ctest's line per test go to logs in the build directory,
# which are printed whole when the build or a test fails. On a terminal, one status
# line (the latest progress line of the log, rewritten in place and kept within the terminal's
# width) shows that the step is working; into a pipe or a file nothing more is printed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${KORAX_BUILD_DIR:-$root/build}")"
bash "$root/scripts/deps.sh" test
cmake -S "$root" -B "$build" -G Ninja -DKORAX_BUILD_TESTS=ON -DKORAX_BUILD_BENCH=OFF "$@" \
  >/dev/null
build_log="$build/build-output.log"
test_log="$build/test-output.log"

# The width of the terminal on file descriptor 3 (standard output, which a command substitution
# takes for itself): asked of the terminal (stty, which needs no TERM), else $COLUMNS, else 80.
# Read as decimal: bash arithmetic would take `080` for an octal number and fail on its 8.
terminal_width() {
  local width
  for width in "$(stty size <&3 2>/dev/null | cut -d ' ' -f 2 || true)" "${COLUMNS:-}"; do
    if [[ "$width" =~ ^[0-9]{1,9}$ ]] && ((10#$width > 1)); then
      echo "$((10#$width))"
      return
    fi
  done
  echo 80
}

# Runs a command with its output in LOG. On a terminal, the latest line of LOG that matches
# PATTERN is shown in place while it runs, cut to the terminal's width (read again each time,
# so that a resized terminal is followed), and cleared at the end.
run_logged() {
  local log="$1" pattern="$2"
  shift 2
  if [ ! -t 1 ]; then
    "$@" >"$log" 2>&1
    return
  fi
  # A background job of a script ignores SIGINT, so an interrupt is passed on to it.
  "$@" >"$log" 2>&1 &
  local pid=$! width line status=0
  trap 'kill "$pid" 2>/dev/null; printf "\r\033[K"; exit 130' INT TERM
  while kill -0 "$pid" 2>/dev/null; do
    { width="$(terminal_width)"; } 3>&1
    line="$(grep -a -E "$pattern" "$log" 2>/dev/null | tail -n 1 | tr -d '\r' |
      cut -c "1-$((width - 1))" || true)"
    [ -z "$line" ] || printf '\r\033[K%s' "$line"
    sleep 0.5
  done
  wait "$pid" || status=$?
  trap - INT TERM
  printf '\r\033[K'
  return "$status"
}

echo "building in $build"
if ! run_logged "$build_log" '^\[[0-9]+/[0-9]+\] ' ninja -C "$build" -j"$(nproc)"; then
  cat "$build_log"
  echo "the build failed (its output: $build_log)" >&2
  exit 1
fi
echo "running the tests"
if ! run_logged "$test_log" '^ *[0-9]+/[0-9]+ Test +#' \
  ctest --test-dir "$build" -j"$(nproc)" --output-on-failure --no-tests=error; then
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
