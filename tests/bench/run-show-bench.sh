#!/usr/bin/env bash
# Benchmark of a large show under Wine: a 1920 x 1080 screen, ten different
# 12-megapixel JPEGs (4000 x 3000, made with ImageMagick in a temporary folder)
# repeated to fifty items in sequential order, Cut only, no delay. Reports the
# time from process start to the first picture on screen and the engine's
# peak memory over the fifty items.
#
#   tests/bench/run-show-bench.sh BUILD_DIR     (a Windows build with
#   kestrel, kestrel-pack and show_bench built)
set -euo pipefail
build="$(cd "${1:?usage: run-show-bench.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/bench-env.sh" show-bench

colours=(red green blue yellow cyan magenta orange purple white gray)
others=(blue yellow red cyan magenta green navy gold black pink)
items=""
for i in "${!colours[@]}"; do
  # A gradient with noise: about a photograph's entropy, and a centre colour
  # of its own.
  convert -size 4000x3000 "gradient:${colours[$i]}-${others[$i]}" \
    -attenuate 0.4 +noise Gaussian -quality 90 "$work/p$i.jpg"
done
for n in $(seq 0 49); do
  [ -n "$items" ] && items="$items, "
  items="$items{\"image\": \"p$((n % 10)).jpg\"}"
done
# store TITLE DELAY ITEMS: a manifest for a store of these items.
store() {
  cat >"$work/$1.json" <<JSON
{"title": "$1", "publisher": "Kestrel Bench",
 "defaults": {"display": {"delay": $2, "order": 1}, "captions": {"location": 0}},
 "effects": [{"type": 0, "name": "Cut"}],
 "items": [$3]}
JSON
}
store "Bench Show" 0 "$items"
# Two pictures with a minute between them: processor time while one is held.
store "Bench Hold" 60 '{"image": "p0.jpg"}, {"image": "p1.jpg"}'

pack="$build/bin/kestrel-pack.exe"
[ -f "$pack" ] || pack="$build/tools/kestrel-pack/kestrel-pack.exe"

KESTREL_SCREEN=1920x1080x24 "$env_sh" start "$state" >/dev/null
for title in "Bench Show" "Bench Hold"; do
  (cd "$work" && "$env_sh" run "$state" "$pack" build "$title.json" -o "$title.ibx" >/dev/null)
  cp "$build/bin/kestrel.scr" "$work/$title.scr"
done
ls -l "$work/Bench Show.ibx" | awk '{printf "store: %.0f MB\n", $5 / 1048576}'
bench() { "$env_sh" run "$state" "$build/tests/bench/show_bench.exe" "Z:${work//\//\\}\\$1.scr" "${@:2}"; }
echo "== 50 items, no delay"
bench "Bench Show" 50
echo "== one item held"
bench "Bench Hold" 1 5
