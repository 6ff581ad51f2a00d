#!/usr/bin/env bash
# The routes a moving picture can be drawn by under Wine, side by side:
# Gentle motion at 1920x1080 on one and two panes and at 3840x2160 on one,
# each route in turn (cpu: the window sampler and BitBlt; gdi: StretchBlt
# HALFTONE; d2d: Direct2D; still: a held picture, the anchor), ROUNDS times.
#
#   [MOTION_ROUTES="still cpu gdi d2d"] tests/bench/run-motion-bench.sh BUILD_DIR [SECONDS] [ROUNDS]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: run-motion-bench.sh BUILD_DIR [SECONDS] [ROUNDS]" >&2; exit 2; }
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
seconds="${2:-30}"
rounds="${3:-1}"
. "$here/bench-env.sh" motion-bench

# One screen that holds two 1920x1080 panes side by side and a 3840x2160 one.
KESTREL_SCREEN=3840x2160x24 "$env_sh" start "$state" >/dev/null
bench="$build/tests/bench/motion_bench.exe"
for round in $(seq "$rounds"); do
  echo "-- round $round, $seconds s each"
  for route in ${MOTION_ROUTES:-still cpu gdi d2d}; do
    "$env_sh" run "$state" "$bench" "$route" 1920 1080 "$seconds" 1
    "$env_sh" run "$state" "$bench" "$route" 1920 1080 "$seconds" 2
    "$env_sh" run "$state" "$bench" "$route" 3840 2160 "$seconds" 1
  done
done
