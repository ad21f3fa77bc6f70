#!/usr/bin/env bash
# Builds the fuzz targets with clang and the address and undefined-behaviour sanitizers, makes
# seed corpora from the IR test files and runs both targets side by side for a bounded time.
# Fails on any crash, sanitizer report, leak, timeout or round-trip mismatch; the input that
# found it is left in $KORAX_FUZZ_BUILD_DIR/fuzz-work/artifacts.
#
#   fuzz/run-fuzzers.sh [SECONDS]      (default 60 per target; build dir: $KORAX_FUZZ_BUILD_DIR,
#                                       default build-fuzz)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${KORAX_FUZZ_BUILD_DIR:-$root/build-fuzz}")"
seconds="${1:-60}"

# The build's output goes to a log, shown when it fails.
source "$root/scripts/logged.sh"
build_log="$build/build-output.log"
logged "$build_log" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORAX_BUILD_FUZZ=ON -DKORAX_SANITIZE=address,undefined \
  -DKORAX_BUILD_TESTS=OFF -DKORAX_BUILD_BENCH=OFF
logged "$build_log" ninja -C "$build" -j"$(nproc)" text_fuzzer bytecode_fuzzer korax-fuzz-seeds \
  korax-fuzz-fatal-check

# A fatal error must abort here (status 128 + SIGABRT), not exit: an exit would end a run with
# the input that reached it lost. The braces also take the shell's own "Aborted" line.
fatal_status=0
{ "$build/fuzz/korax-fuzz-fatal-check"; } 2>/dev/null || fatal_status=$?
if ((fatal_status != 134)); then
  echo "a fatal error in the fuzz build ended with status $fatal_status, not by SIGABRT (134)"
  exit 1
fi

# The corpus directories keep what earlier runs found; seeds and artifacts are made afresh.
work="$build/fuzz-work"
rm -rf "$work/seeds" "$work/artifacts"
mkdir -p "$work/seeds/text" "$work/seeds/bytecode" "$work/corpus/text" "$work/corpus/bytecode" \
  "$work/artifacts"
mapfile -t inputs < <(cd "$root" && find tests/ir examples -name '*.kir' | sort)
(cd "$root" && "$build/fuzz/korax-fuzz-seeds" "$work/seeds/text" "$work/seeds/bytecode" \
  "${inputs[@]}")

# Found regressions (tests/ir/fuzz-regressions) run first, as part of the seeds.
run() {
  local kind="$1"
  "$build/fuzz/${kind}_fuzzer" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/$kind-" \
    "$work/corpus/$kind" "$work/seeds/$kind" "$root/tests/ir/fuzz-regressions/$kind" \
    >"$work/$kind.log" 2>&1
}
run text &
text_pid=$!
run bytecode &
bytecode_pid=$!
status=0
for kind in text bytecode; do
  pid_var="${kind}_pid"
  if wait "${!pid_var}"; then
    echo "${kind}_fuzzer: $(grep -E '^(Done|stat::number_of_executed_units)' "$work/$kind.log" |
      head -n 1) — no finding"
  else
    status=1
    echo "${kind}_fuzzer FAILED; the report (full log: $work/$kind.log):"
    grep -E -m 1 -A 12 'round-trip failure|==[0-9]+== ?ERROR:|runtime error|SUMMARY' \
      "$work/$kind.log" || tail -n 40 "$work/$kind.log"
  fi
done
if compgen -G "$work/artifacts/*" >/dev/null; then
  status=1
  echo "inputs that found something (minimize, then keep in tests/ir/fuzz-regressions/<kind>/):"
  ls -l "$work/artifacts"
fi
exit "$status"
