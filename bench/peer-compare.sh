#!/usr/bin/env bash
# Whole-process comparison with a peer compiler-IR library that has a text and a binary form:
# Binaryen's wasm-opt (Debian package `binaryen`, installed when missing). Both tools read a
# module of about the same size and print it as text; the figure compared is seconds per MB of
# the module's text, so that the two text forms, and the two binary forms, compare:
#
#   korax-opt FILE.kir            vs  wasm-opt FILE.wat --print
#   korax-opt FILE.kbc            vs  wasm-opt FILE.wasm --print
#   korax-opt FILE.kbc --emit-bytecode -o /dev/null
#                                 vs  wasm-opt FILE.wasm -o /dev/null
#
# Usage: bench/peer-compare.sh [BUILD_DIR] [MB] [ROUNDS]
#   BUILD_DIR  a Release build with korax-opt and korax-bench-gen (default build-bench; built
#              when missing), MB the text size of each input (default 10), ROUNDS how many times
#              each command runs, in turns (default 5; the median counts).
# Every command runs on one core (`taskset -c $PEER_CPU`, default 2, when taskset is there); what
# the tools write to standard error goes to a log, shown when a command fails. Peak memory
# (maximum resident set) is read from /usr/bin/time when it is installed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-bench}")"
mb="${2:-10}"
rounds="${3:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if ! command -v wasm-opt >/dev/null || ! command -v wasm-as >/dev/null; then
  bash "$root/scripts/deps.sh" build
  echo "installing binaryen"
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq binaryen \
    >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
fi
if [ ! -x "$build/bin/korax-opt" ] || [ ! -x "$build/bin/korax-bench-gen" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORAX_BUILD_TESTS=OFF \
    -DKORAX_BUILD_BENCH=ON >/dev/null
  ninja -C "$build" korax-opt korax-bench-gen >/dev/null
fi
opt="$build/bin/korax-opt"

# The korax input: the all-operations corpus replicated to MB megabytes, and its bytecode.
"$build/bin/korax-bench-gen" --mb "$mb" -o "$work/in.kir"
"$opt" --emit-bytecode "$work/in.kir" -o "$work/in.kbc"

# The peer's input: functions of i32 arithmetic on locals, to about the same size of text.
awk -v bytes="$((mb * 1000000))" 'BEGIN {
  print "(module"; n = 0; size = 8
  ops[0] = "i32.add"; ops[1] = "i32.mul"; ops[2] = "i32.sub"; ops[3] = "i32.xor"
  while (size < bytes) {
    head = sprintf("  (func $f%d (param $a i32) (param $b i32) (result i32) (local $t i32)", n)
    print head; size += length(head) + 1
    for (i = 0; i < 12; i++) {
      line = sprintf("    (local.set $t (%s (local.get $a) (i32.add (local.get $b) (i32.const %d))))", ops[i % 4], n * 12 + i)
      print line; size += length(line) + 1
      line = "    (local.set $a (i32.add (local.get $t) (local.get $a)))"
      print line; size += length(line) + 1
    }
    print "    (local.get $a))"; size += 20; n++
  }
  print ")"
}' >"$work/in.wat"
wasm-as "$work/in.wat" -o "$work/in.wasm"
# The peer's own printed text is what its MB count is taken of, as korax-opt's is of its own.
wasm-opt "$work/in.wat" --print >"$work/peer.txt"
"$opt" "$work/in.kir" >"$work/korax.txt"
kmb=$(awk -v s="$(stat -c %s "$work/korax.txt")" 'BEGIN { printf "%.3f", s / 1e6 }')
pmb=$(awk -v s="$(stat -c %s "$work/peer.txt")" 'BEGIN { printf "%.3f", s / 1e6 }')

# Runs "NAME CMD..." in turns, ROUNDS times; keeps the seconds and peak kB of each run.
pin=()
command -v taskset >/dev/null && pin=(taskset -c "${PEER_CPU:-2}")
timer=()
[ -x /usr/bin/time ] && timer=(/usr/bin/time -f "%M" -o "$work/rss")
measure() {
  local name="$1"; shift
  local start end
  start=$(date +%s%N)
  if ! "${pin[@]}" "${timer[@]}" "$@" >/dev/null 2>"$work/stderr"; then
    echo "failed: $*" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  end=$(date +%s%N)
  [ -f "$work/rss" ] && tail -n 1 "$work/rss" >>"$work/$name.mem"
  echo "$(( (end - start) / 1000 ))" >>"$work/$name.us"
}
for ((r = 0; r < rounds; r++)); do
  measure korax_text "$opt" "$work/in.kir"
  measure peer_text wasm-opt "$work/in.wat" --print
  measure korax_bin "$opt" "$work/in.kbc"
  measure peer_bin wasm-opt "$work/in.wasm" --print
  measure korax_read "$opt" "$work/in.kbc" --emit-bytecode -o /dev/null
  measure peer_read wasm-opt "$work/in.wasm" -o /dev/null
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf 'text: korax %s MB (%s bytes of bytecode), peer %s MB (%s bytes of binary); %s rounds\n' \
  "$kmb" "$(stat -c %s "$work/in.kbc")" "$pmb" "$(stat -c %s "$work/in.wasm")" "$rounds"
printf '%-48s %10s %10s %8s\n' "command" "median s" "s per MB" "peak MB"
row() {
  local name="$1" label="$2" per="$3"
  local us mem="-"
  us=$(median "$work/$name.us")
  [ -f "$work/$name.mem" ] && mem=$(awk -v k="$(median "$work/$name.mem")" 'BEGIN { printf "%.1f", k / 1024 }')
  awk -v us="$us" -v per="$per" -v l="$label" -v m="$mem" \
    'BEGIN { printf "%-48s %10.3f %10.4f %8s\n", l, us / 1e6, us / 1e6 / per, m }'
  echo "$us" >"$work/$name.median"
}
row korax_text "korax-opt FILE.kir" "$kmb"
row peer_text "wasm-opt FILE.wat --print" "$pmb"
row korax_bin "korax-opt FILE.kbc" "$kmb"
row peer_bin "wasm-opt FILE.wasm --print" "$pmb"
row korax_read "korax-opt FILE.kbc --emit-bytecode -o /dev/null" "$kmb"
row peer_read "wasm-opt FILE.wasm -o /dev/null" "$pmb"
ratio() {
  awk -v a="$(cat "$work/$1.median")" -v b="$(cat "$work/$2.median")" -v ka="$kmb" -v pb="$pmb" \
    'BEGIN { printf "%.2f", (a / ka) / (b / pb) }'
}
echo "ratios (korax / peer, time per MB of text):"
echo "  text:             $(ratio korax_text peer_text)x"
echo "  binary + print:   $(ratio korax_bin peer_bin)x"
echo "  binary read only: $(ratio korax_read peer_read)x"
if [ -f "$work/korax_text.mem" ]; then
  awk -v k="$(median "$work/korax_text.mem")" -v s="$(stat -c %s "$work/in.kir")" \
    -v p="$(median "$work/peer_text.mem")" -v ps="$(stat -c %s "$work/in.wat")" \
    'BEGIN { printf "peak memory per byte of text read: korax %.2f, peer %.2f\n", k * 1024 / s, p * 1024 / ps }'
fi
