#!/usr/bin/env bash
# The sprite benchmark: our engine and SFML 2.5 (one draw per sprite, and one vertex array) side by
# side in one Xvfb server. Builds the release preset's benchmark targets first. Prints the largest
# sprite count each keeps at 60 frames per second and our draw calls per frame.
# Usage: bench/sprites/run.sh [-v]    (-v: every measured count and its frame time)
#        BUILD_DIR=dir bench/sprites/run.sh   (an optimised build directory of your own instead)
set -euo pipefail
cd "$(dirname "$0")/../.."
verbose="${1:-}"

command -v xvfb-run >/dev/null || { echo "run.sh: xvfb-run is missing (scripts/setup installs it)" >&2; exit 1; }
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

out="$(mktemp)"
trap 'rm -f "$out"' EXIT
# One server for the three, so they run on the same display in turn.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "
  '$bin/sprites_bench_engine' $verbose $quiet
  '$bin/sprites_bench_sfml' sprite $verbose $quiet
  '$bin/sprites_bench_sfml' vertexarray $verbose $quiet
" > "$out"

read -r _ engine draws _ < <(grep '^engine ' "$out")
read -r _ sprite _ < <(grep '^sfml-sprite ' "$out")
read -r _ array _ < <(grep '^sfml-vertexarray ' "$out")
printf '%-34s %10s %16s\n' "26 x 37 sprites in 800 x 450" "at 60 fps" "draws per frame"
printf '%-34s %10d %16d\n' "WallHoppers engine (GL ES 2.0)" "$engine" "$draws"
printf '%-34s %10d %16d\n' "SFML 2.5, one sf::Sprite draw each" "$sprite" "$sprite"
printf '%-34s %10d %16d\n' "SFML 2.5, one sf::VertexArray" "$array" 1
awk -v e="$engine" -v s="$sprite" -v a="$array" \
  'BEGIN { printf "engine / per-sprite SFML: %.2f x   engine / vertex array: %.2f x\n", e / s, e / a }'
