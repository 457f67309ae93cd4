#!/usr/bin/env bash
# The headless benchmark: steps per second of the title and of a classic round (release build), and
# the instructions per step of each, counted by callgrind over 3,000 timed steps. The round keeps
# going with a tap every 20 steps (restarted, outside the count, when it ends).
# Usage: bench/headless_steps.sh        BUILD_DIR=dir bench/headless_steps.sh
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${BUILD_DIR:-}" ]; then
  cmake --build "$BUILD_DIR" --target headless_round_bench >/dev/null
  bin="$BUILD_DIR/bench/headless_round_bench"
else
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" --target headless_round_bench >/dev/null
  bin=build/release/bench/headless_round_bench
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bin" --benchmark_format=json 2>/dev/null > "$work/rates.json"
# Under callgrind each benchmark runs 3,000 steps once (see the benchmark's source).
if command -v valgrind >/dev/null; then
  valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$work/cg.out" \
    "$bin" >/dev/null 2>&1 || true
fi

printf '%-28s %14s %18s\n' "headless (no window)" "steps/s" "instructions/step"
for name in BM_TitleStep BM_ClassicRoundStep BM_ClassicRoundStepDrawn; do
  rate="$(python3 -c 'import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b["name"] == sys.argv[2]: print(b["steps/s"])' "$work/rates.json" "$name" | tail -1)"
  per="-"
  # This benchmark's dump: its timed steps only.
  for dump in "$work"/cg.out.*; do
    [ -e "$dump" ] || continue
    trigger="$(grep -m1 '^desc: Trigger:' "$dump" || true)"
    case "$trigger" in *"$name steps="*) ;; *) continue ;; esac
    steps="${trigger##*steps=}"
    total="$(awk '/^totals:/ { print $2; exit }' "$dump")"
    [ "$steps" -gt 0 ] 2>/dev/null && per="$(awk -v t="$total" -v s="$steps" 'BEGIN { printf "%.0f", t / s }')"
  done
  case "$name" in
    BM_TitleStep) label="title" ;;
    BM_ClassicRoundStep) label="classic round" ;;
    *) label="classic round, drawn (--stats)" ;;
  esac
  printf '%-28s %14.0f %18s\n' "$label" "${rate:-0}" "$per"
done
