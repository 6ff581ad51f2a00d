#!/usr/bin/env bash
# Endurance of a long show under Wine: a 1920 x 1080 screen and 400 items of
# mixed formats and sizes (JPEG, PNG, GIF, BMP and JPEG 2000, from 320 x 240
# to 12 megapixels, made with ImageMagick), no delay, every default effect.
# Reports the engine's working set, private bytes, handles and GDI/USER
# objects near the start and at the end (and once a minute between).
#
# With "media" a show of pictures, video and music instead: a 1280 x 720
# screen, ten of the pictures and a 3-second MJPEG clip in random order, no
# delay, every default effect, and two short tracks (MP3 and Ogg Vorbis, no
# pause between them) played on ALSA's null device; a sample every 15 s.
# "video" is the same show without the music (the anchor for "media"),
# "music" the same show without the video.
#
# Beside the engine's own figures, the engine's anonymous memory as Linux
# sees it, split into Wine's Windows side (the engine's heaps) and its Unix
# side (split-memory.sh). With MALLOC_ARENA_MAX in the environment, glibc on
# the Unix side keeps that many arenas at most.
#
#   tests/bench/run-endurance.sh BUILD_DIR [SECONDS [media|video|music]]   (default 600)
set -euo pipefail
build="$(cd "${1:?usage: run-endurance.sh BUILD_DIR [SECONDS [media|video|music]]}" && pwd)"
seconds="${2:-600}"
mode="${3:-pictures}"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/bench-env.sh" endurance

sizes=(320x240 640x480 1024x768 1600x900 2000x800 900x1400 1920x1080 4000x3000)
formats=(jpg png gif bmp j2k)
colours=(red green blue yellow cyan magenta orange purple white gray navy gold)
items=""
n=0
pictures=40
[ "$mode" != pictures ] && pictures=10
for i in $(seq 0 $((pictures - 1))); do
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
screen=1920x1080x24
interval=60
media=""
if [ "$mode" != pictures ]; then
  screen=1280x720x24
  interval=15
  items=""
  for i in $(seq 0 9); do
    items="$items{\"image\": \"p$i.${formats[$((i % ${#formats[@]}))]}\", \"caption\": \"Item $i\"}, "
  done
  if [ "$mode" = music ]; then items="${items%, }"; else items="$items{\"video\": \"clip.avi\"}"; fi
  gst-launch-1.0 -q videotestsrc num-buffers=45 pattern=ball \
    ! video/x-raw,width=320,height=240,framerate=15/1 ! jpegenc ! avimux \
    ! filesink location="$work/clip.avi"
  # Four seconds of noise.
  gst-launch-1.0 -q audiotestsrc num-buffers=172 wave=pink-noise \
    ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! wavenc ! filesink location="$work/t0.wav"
  cp "$work/t0.wav" "$work/t1.wav"
  lame --quiet -b 128 "$work/t0.wav" "$work/t0.mp3"
  oggenc -Q -q 4 -o "$work/t1.ogg" "$work/t1.wav"
  [ "$mode" != video ] && media=', "audio": ["t0.mp3", "t1.ogg"]'
  # Wine plays into ALSA's null device.
  mkdir -p "$work/home"
  echo 'pcm.!default { type null }' >"$work/home/.asoundrc"
  export HOME="$work/home"
fi
cat >"$work/Endurance.json" <<JSON
{"title": "Endurance", "publisher": "Kestrel Bench",
 "defaults": {"display": {"delay": 0, "order": 0},
              "images": {"size": 1, "resample": 2, "sharpen": 2},
              "captions": {"location": 5, "size": 18},
              "audio": {"delay": 0, "order": 0}},
 "effects": "default",
 "items": [$items]$media}
JSON

pack="$build/bin/kestrel-pack.exe"
[ -f "$pack" ] || pack="$build/tools/kestrel-pack/kestrel-pack.exe"
KESTREL_SCREEN=$screen "$env_sh" start "$state" >/dev/null
(cd "$work" && "$env_sh" run "$state" "$pack" build Endurance.json -o Endurance.ibx >/dev/null)
cp "$build/bin/kestrel.scr" "$work/Endurance.scr"
ls -l "$work/Endurance.ibx" | awk '{printf "store: %.0f MB\n", $5 / 1048576}'
"$here/split-memory.sh" '^Z:.*\\Endurance\.scr /s' "$interval" >"$work/split.txt" &
splitter=$!
"$env_sh" run "$state" "$build/tests/bench/endurance_bench.exe" "Z:${work//\//\\}\\Endurance.scr" \
  "$seconds" "$interval" 2>&1 | grep -v '^ALSA lib' || true
wait "$splitter" || true
echo "the engine's anonymous memory as Linux sees it${MALLOC_ARENA_MAX:+ (MALLOC_ARENA_MAX=$MALLOC_ARENA_MAX)}:"
cat "$work/split.txt"
