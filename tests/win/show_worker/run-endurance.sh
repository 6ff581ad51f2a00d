#!/usr/bin/env bash
# Endurance of a long show under Wine: a 1920 x 1080 screen and 400 items of
# mixed formats and sizes (JPEG, PNG, GIF, BMP and JPEG 2000, from 320 x 240
# to 12 megapixels, made with ImageMagick), no delay, every default effect.
# Reports the engine's working set, private bytes, handles and GDI/USER
# objects near the start and at the end (and once a minute between).
#
#   tests/win/show_worker/run-endurance.sh BUILD_DIR [SECONDS]   (default 600)
set -euo pipefail
build="$(cd "${1:?usage: run-endurance.sh BUILD_DIR [SECONDS]}" && pwd)"
seconds="${2:-600}"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../bench-env.sh" endurance

sizes=(320x240 640x480 1024x768 1600x900 2000x800 900x1400 1920x1080 4000x3000)
formats=(jpg png gif bmp j2k)
colours=(red green blue yellow cyan magenta orange purple white gray navy gold)
items=""
n=0
for i in $(seq 0 39); do
  size="${sizes[$((i % ${#sizes[@]}))]}"
  fmt="${formats[$((i % ${#formats[@]}))]}"
  # Large JPEG 2000 files take long to make; keep those moderate.
  [ "$fmt" = j2k ] && [ "$size" = 4000x3000 ] && size=1600x1200
  a="${colours[$((i % ${#colours[@]}))]}"
  b="${colours[$(((i * 5 + 3) % ${#colours[@]}))]}"
  convert -size "$size" "gradient:$a-$b" -attenuate 0.3 +noise Gaussian "$work/p$i.$fmt"
done
for n in $(seq 0 399); do
  [ -n "$items" ] && items="$items, "
  i=$((n % 40))
  items="$items{\"image\": \"p$i.${formats[$((i % ${#formats[@]}))]}\", \"caption\": \"Item $n\"}"
done
cat >"$work/Endurance.json" <<JSON
{"title": "Endurance", "publisher": "Kestrel Bench",
 "defaults": {"display": {"delay": 0, "order": 0},
              "images": {"size": 1, "resample": 2, "sharpen": 2},
              "captions": {"location": 5, "size": 18}},
 "effects": "default",
 "items": [$items]}
JSON

pack="$build/bin/kestrel-pack.exe"
[ -f "$pack" ] || pack="$build/tools/kestrel-pack/kestrel-pack.exe"
KESTREL_SCREEN=1920x1080x24 "$env_sh" start "$state" >/dev/null
(cd "$work" && "$env_sh" run "$state" "$pack" build Endurance.json -o Endurance.ibx >/dev/null)
cp "$build/bin/kestrel.scr" "$work/Endurance.scr"
ls -l "$work/Endurance.ibx" | awk '{printf "store: 400 items, %.0f MB\n", $5 / 1048576}'
"$env_sh" run "$state" "$build/tests/win/endurance_bench.exe" "Z:${work//\//\\}\\Endurance.scr" "$seconds"
