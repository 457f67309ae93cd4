#!/usr/bin/env bash
# The sprite benchmark: our engine and SFML 2.5 (one draw per sprite, and one vertex array) side by
# side in one Xvfb server. Builds the release preset's benchmark targets first. Prints the largest
# sprite count each keeps at 60 frames per second, our draw calls per frame, and, from a fixed run
# of 2,000 sprites under callgrind, the instructions per sprite per frame of each program's own code
# and of the GL driver (Mesa) beneath it.
# Usage: bench/sprites/run.sh [-v]    (-v: every measured count and its frame time)
#        BUILD_DIR=dir bench/sprites/run.sh   (an optimised build directory of your own instead)
#        NO_CALLGRIND=1 bench/sprites/run.sh  (the frame rates only)
set -euo pipefail
cd "$(dirname "$0")/../.."
verbose="${1:-}"
count=2000 frames=20

command -v xvfb-run >/dev/null || { echo "run.sh: xvfb-run is missing (scripts/setup installs it)" >&2; exit 1; }
callgrind=1
if [ -n "${NO_CALLGRIND:-}" ]; then
  callgrind=""
elif ! command -v valgrind >/dev/null; then
  echo "run.sh: valgrind is missing (scripts/setup installs it); instructions are not counted" >&2
  callgrind=""
fi
if [ -n "${BUILD_DIR:-}" ]; then
  cmake --build "$BUILD_DIR" --target sprites_bench_engine sprites_bench_sfml >/dev/null
  bin="$BUILD_DIR/bench"
else
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" --target sprites_bench_engine sprites_bench_sfml >/dev/null
  bin=build/release/bench
fi
quiet="2>/dev/null"
[ -n "$verbose" ] && quiet=""

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Counted frames only: instrumentation starts at the first measured frame (see sprite_field.h).
counted() {
  local name="$1"; shift
  if [ -n "$callgrind" ]; then
    echo "valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file='$work/$name.out' $* --count $count --frames $frames >/dev/null 2>&1"
  fi
}
# One server for all, so they run on the same display in turn. The searches run twice, in the order
# A B C C B A, and each program is credited with its better one: a machine whose load drifts during
# the run then favours none of them.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "
  '$bin/sprites_bench_engine' $verbose $quiet
  '$bin/sprites_bench_sfml' sprite $verbose $quiet
  '$bin/sprites_bench_sfml' vertexarray $verbose $quiet
  '$bin/sprites_bench_sfml' vertexarray $verbose $quiet
  '$bin/sprites_bench_sfml' sprite $verbose $quiet
  '$bin/sprites_bench_engine' $verbose $quiet
  $(counted engine "'$bin/sprites_bench_engine'")
  $(counted sprite "'$bin/sprites_bench_sfml' sprite")
  $(counted vertexarray "'$bin/sprites_bench_sfml' vertexarray")
" > "$work/out"

# The better of a program's two searches: its line with the larger count.
best() { grep "^$1 " "$work/out" | sort -k2,2n | tail -1; }
read -r _ engine draws _ api < <(best engine)
read -r _ sprite _ < <(best sfml-sprite)
read -r _ array _ < <(best sfml-vertexarray)
# Own and driver instructions per sprite per frame of a counted run, or "-" when not counted.
perSprite() {
  local file
  file="$(ls "$work/$1.out".* 2>/dev/null | head -1 || true)"
  if [ -z "$file" ]; then echo "- -"; return; fi
  python3 bench/sprites/callgrind_split.py "$file" |
    awk -v n="$count" -v f="$frames" '{ printf "%.0f %.0f\n", $1 / (n * f), $2 / (n * f) }'
}
read -r engineOwn engineGL < <(perSprite engine)
read -r spriteOwn spriteGL < <(perSprite sprite)
read -r arrayOwn arrayGL < <(perSprite vertexarray)

printf '%-38s %10s %10s %12s %12s\n' "26 x 37 sprites in 800 x 450" "at 60 fps" "draws" "own instr." "GL instr."
printf '%-38s %10d %10d %12s %12s\n' "WallHoppers engine ($api)" "$engine" "$draws" "$engineOwn" "$engineGL"
printf '%-38s %10d %10d %12s %12s\n' "SFML 2.5, one sf::Sprite draw each" "$sprite" "$sprite" "$spriteOwn" "$spriteGL"
printf '%-38s %10d %10d %12s %12s\n' "SFML 2.5, one sf::VertexArray" "$array" 1 "$arrayOwn" "$arrayGL"
awk -v e="$engine" -v s="$sprite" -v a="$array" \
  'BEGIN { printf "engine / per-sprite SFML: %.2f x   engine / vertex array: %.2f x\n", e / s, e / a }'
[ -n "$callgrind" ] && echo "instructions: per sprite per frame, callgrind over $frames frames of $count sprites"
exit 0
