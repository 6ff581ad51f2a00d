#!/usr/bin/env bash
# The pace of a show of large photos on two 1920 x 1080 monitors under Wine:
# a store of 24-megapixel JPEGs (random order, delay 2 s, Cut only, Fit to
# screen, interpolating resampling, sharpening 2), shown by
# show_monitors_bench.exe with "each monitor its own pictures" and, on the same
# display in the same run, with "primary monitor only" (the show of one
# monitor), each for SECONDS_PER_RUN (default 60). Then the same with
# a dissolve (block 32, 60 ms after each frame: longer than a hold,
# so that the transitions of the two monitors overlap) instead of Cut:
# the primary's transition time with every monitor changing against the
# primary alone. BENCH_STORES="cut dissolve" (the default) picks the runs.
#
#   [SECONDS_PER_RUN=N] [MONITORS_HEADS="1920x1080 1920x1080"] [BENCH_STORES=...] \
#     tests/bench/run-monitors-bench.sh BUILD_DIR
#
# BUILD_DIR is a Windows build with kestrel, kestrel-pack and
# show_monitors_bench built.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: run-monitors-bench.sh BUILD_DIR" >&2; exit 2; }
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/bench-env.sh" monitors-bench
build="$(cd "$1" && pwd)"

colours=(red green blue yellow cyan magenta)
others=(yellow cyan magenta red green blue)
items=""
for i in "${!colours[@]}"; do
  convert -size 6000x4000 "gradient:${colours[$i]}-${others[$i]}" -attenuate 0.4 \
    +noise Gaussian -quality 90 "$work/p$i.jpg"
  [ -n "$items" ] && items="$items, "
  items="$items{\"image\": \"p$i.jpg\"}"
done
for effect in cut dissolve; do
  case "$effect" in
  cut) effects='{"type": 0, "name": "Cut"}' ;;
  dissolve) effects='{"type": 5, "name": "Dissolve (Slow)", "stepDelay": 60, "blockSize": 32}' ;;
  esac
  cat >"$work/$effect.json" <<JSON
{"title": "Monitors Bench", "publisher": "Kestrel Monitors Bench",
 "defaults": {"display": {"delay": 2}, "captions": {"location": 0},
              "images": {"size": 1, "resample": 2, "sharpen": 2}},
 "effects": [$effects],
 "items": [$items]}
JSON
done
KESTREL_HEADS="${MONITORS_HEADS:-1920x1080 1920x1080}" "$env_sh" start "$state" >/dev/null
for effect in ${BENCH_STORES:-cut dissolve}; do
  mkdir -p "$work/$effect"
  (cd "$work" && "$env_sh" run "$state" "$build/bin/kestrel-pack.exe" build "$effect.json" \
    -o "$effect\\Monitors Bench.ibx" >/dev/null)
  cp "$build/bin/kestrel.scr" "$work/$effect/Monitors Bench.scr"
  for mode in 0 3; do
    echo "-- $effect, Monitors $mode ($([ $mode = 0 ] && echo "each its own pictures" || echo "primary only"))"
    "$env_sh" run "$state" "$build/tests/bench/show_monitors_bench.exe" \
      "Z:${work//\//\\}\\$effect\\Monitors Bench.scr" "$mode" "${SECONDS_PER_RUN:-60}"
  done
done
