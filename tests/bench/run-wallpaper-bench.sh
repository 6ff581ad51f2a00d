#!/usr/bin/env bash
# Benchmark of the Wallpaper page on a large store under Wine: ten different
# 320 x 240 JPEGs (made with ImageMagick in a temporary folder) repeated to
# ITEMS items (5,000 unless given), each with a caption; kestrel-pack makes the
# small JPEG thumbnails from them. Only the Wallpaper and About pages are on,
# so the Wallpaper page is the one shown when the dialog opens. Reports the
# opening time, the scrolling times and the engine's peak working set, with
# the machine's load before and after.
#
#   tests/bench/run-wallpaper-bench.sh BUILD_DIR [ITEMS]     (a Windows
#   build with kestrel, kestrel-pack and wallpaper_bench built)
set -euo pipefail
build="$(cd "${1:?usage: run-wallpaper-bench.sh BUILD_DIR [ITEMS]}" && pwd)"
count="${2:-5000}"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/bench-env.sh" wallpaper-bench

colours=(red green blue yellow cyan magenta orange purple white gray)
others=(blue yellow red cyan magenta green navy gold black pink)
for i in "${!colours[@]}"; do
  convert -size 320x240 "gradient:${colours[$i]}-${others[$i]}" \
    -attenuate 0.4 +noise Gaussian -quality 85 "$work/p$i.jpg"
done
items=""
for n in $(seq 0 $((count - 1))); do
  [ -n "$items" ] && items="$items, "
  items="$items{\"image\": \"p$((n % 10)).jpg\", \"caption\": \"Picture $n\"}"
done
title="Bench Wallpaper"
cat >"$work/$title.json" <<JSON
{"title": "$title", "publisher": "Kestrel Bench",
 "pages": {"options": false, "transitions": false},
 "items": [$items]}
JSON

pack="$build/bin/kestrel-pack.exe"
[ -f "$pack" ] || pack="$build/tools/kestrel-pack/kestrel-pack.exe"

KESTREL_SCREEN=1024x768x24 "$env_sh" start "$state" >/dev/null
(cd "$work" && "$env_sh" run "$state" "$pack" build "$title.json" -o "$title.ibx" >/dev/null)
cp "$build/bin/kestrel.scr" "$work/$title.scr"
ls -l "$work/$title.ibx" | awk '{printf "store: %.1f MB\n", $5 / 1048576}'
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$env_sh" run "$state" "$build/tests/bench/wallpaper_bench.exe" "Z:${work//\//\\}\\$title.scr" \
  "$title" "$count"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
