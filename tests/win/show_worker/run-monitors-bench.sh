#!/usr/bin/env bash
# The pace of a show of large photos on two 1920 x 1080 monitors under Wine:
# a store of 24-megapixel JPEGs (random order, delay 2 s, Cut only, Fit to
# screen, interpolating resampling, sharpening 2), shown by
# show_monitors_bench.exe with "each monitor its own pictures" and, on the same
# display in the same run, with "primary monitor only" (the show of one
# monitor), each for SECONDS_PER_RUN (default 60).
#
#   [SECONDS_PER_RUN=N] [MONITORS_HEADS="1920x1080 1920x1080"] \
#     tests/win/show_worker/run-monitors-bench.sh BUILD_DIR
#
# BUILD_DIR is a Windows build with kestrel, kestrel-pack and
# show_monitors_bench built.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: run-monitors-bench.sh BUILD_DIR" >&2; exit 2; }
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../bench-env.sh" monitors-bench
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
cat >"$work/show.json" <<JSON
{"title": "Monitors Bench", "publisher": "Kestrel Monitors Bench",
 "defaults": {"display": {"delay": 2}, "captions": {"location": 0},
              "images": {"size": 1, "resample": 2, "sharpen": 2}},
 "effects": [{"type": 0, "name": "Cut"}],
 "items": [$items]}
JSON
KESTREL_HEADS="${MONITORS_HEADS:-1920x1080 1920x1080}" "$env_sh" start "$state" >/dev/null
(cd "$work" && "$env_sh" run "$state" "$build/bin/kestrel-pack.exe" build show.json \
  -o "Monitors Bench.ibx" >/dev/null)
cp "$build/bin/kestrel.scr" "$work/Monitors Bench.scr"
for mode in 0 3; do
  echo "-- Monitors $mode ($([ $mode = 0 ] && echo "each its own pictures" || echo "primary only"))"
  "$env_sh" run "$state" "$build/tests/win/show_monitors_bench.exe" \
    "Z:${work//\//\\}\\Monitors Bench.scr" "$mode" "${SECONDS_PER_RUN:-60}"
done
