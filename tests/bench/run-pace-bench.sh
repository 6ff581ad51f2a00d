#!/usr/bin/env bash
# The pace of a show under Wine on a 1920 x 1080 screen: stores of 24- and
# 12-megapixel JPEGs, 10-megapixel PNGs and small JPEGs, in that order, over
# and over (sequential order, Cut only, Fit to screen, interpolating
# resampling, sharpening 2), shown by show_pace_bench.exe:
#   - delay 2 s, twelve pictures, key in the middle of a hold;
#   - no delay, eight pictures, the key 60, 250 and 600 ms after the last one
#     arrived (while the next is being read or prepared);
#   - delay 10 s, two pictures, processor time over a second of the hold once
#     the next picture is ready, key after 5 s.
#
#   [PACE_RUNS=N] tests/bench/run-pace-bench.sh BUILD_DIR [BUILD_DIR ...]
#
# Each BUILD_DIR is a Windows build with kestrel, kestrel-pack and
# show_pace_bench built; every build runs on the same pictures and screen,
# N rounds (default 1).
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: run-pace-bench.sh BUILD_DIR [BUILD_DIR ...]" >&2; exit 2; }
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/bench-env.sh" pace-bench

colours=(red green blue)
others=(yellow cyan magenta)
items=""
add() { [ -n "$items" ] && items="$items, "; items="$items{\"image\": \"$1\"}"; }
for i in 0 1 2; do
  g="gradient:${colours[$i]}-${others[$i]}"
  convert -size 6000x4000 "$g" -attenuate 0.4 +noise Gaussian -quality 90 "$work/a$i.jpg"
  convert -size 4000x3000 "$g" -rotate 90 -attenuate 0.4 +noise Gaussian -quality 90 \
    "$work/b$i.jpg"
  convert -size 3872x2592 "$g" -attenuate 0.2 +noise Gaussian "$work/c$i.png"
  convert -size 800x600 "$g" -attenuate 0.4 +noise Gaussian -quality 90 "$work/d$i.jpg"
  add "a$i.jpg"; add "b$i.jpg"; add "c$i.png"; add "d$i.jpg"
done
store() {
  cat >"$work/$1.json" <<JSON
{"title": "$1", "publisher": "Kestrel Pace Bench",
 "defaults": {"display": {"delay": $2, "order": 1}, "captions": {"location": 0},
              "images": {"size": 1, "resample": 2, "sharpen": 2}},
 "effects": [{"type": 0, "name": "Cut"}],
 "items": [$items]}
JSON
}
store "Pace Two" 2
store "Pace None" 0
store "Pace Ten" 10

KESTREL_SCREEN=1920x1080x24 "$env_sh" start "$state" >/dev/null
builds=()
for build in "$@"; do
  build="$(cd "$build" && pwd)"
  pack="$build/bin/kestrel-pack.exe"
  [ -f "$pack" ] || pack="$build/tools/kestrel-pack/kestrel-pack.exe"
  dir="$work/b${#builds[@]}"
  builds+=("$build")
  mkdir -p "$dir"
  cp "$work"/*.jpg "$work"/*.png "$work"/*.json "$dir/"
  for title in "Pace Two" "Pace None" "Pace Ten"; do
    (cd "$dir" && "$env_sh" run "$state" "$pack" build "$title.json" -o "$title.ibx" >/dev/null)
    cp "$build/bin/kestrel.scr" "$dir/$title.scr"
  done
done
# PACE_RUNS rounds, the builds taking turns within each, so that both see
# the same load of a shared machine.
for round in $(seq "${PACE_RUNS:-1}"); do
  for n in "${!builds[@]}"; do
    build="${builds[$n]}"
    dir="$work/b$n"
    bench() {
      echo "-- round $round, $build: $1, $2 pictures, key after $3 ms"
      "$env_sh" run "$state" "$build/tests/bench/show_pace_bench.exe" \
        "Z:${dir//\//\\}\\$1.scr" "$2" "$3"
    }
    bench "Pace Two" 12 1000
    for key in 60 250 600; do bench "Pace None" 8 "$key"; done
    bench "Pace Ten" 2 5000
  done
done
