#!/usr/bin/env bash
# Runs unix_heap_probe.exe (a video graph built and played again and again
# while another thread plays sound and a third draws pictures) under Wine at
# 1280 x 720, twice: as it is, and with MALLOC_ARENA_MAX=2 (glibc on Wine's
# Unix side keeps two arenas at most). Prints the program's own figures and
# its anonymous memory split into Wine's Windows and Unix sides.
#
#   tests/bench/run-unix-heap-probe.sh BUILD_DIR [PLAYS]   (default 60)
set -euo pipefail
build="$(cd "${1:?usage: run-unix-heap-probe.sh BUILD_DIR [PLAYS]}" && pwd)"
plays="${2:-60}"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/bench-env.sh" unix-heap

# A 3-second MJPEG clip; the sound goes to ALSA's null device.
gst-launch-1.0 -q videotestsrc num-buffers=45 pattern=ball \
  ! video/x-raw,width=320,height=240,framerate=15/1 ! jpegenc ! avimux \
  ! filesink location="$work/clip.avi"
mkdir -p "$work/home"
echo 'pcm.!default { type null }' >"$work/home/.asoundrc"
export HOME="$work/home"
cp "$build/tests/bench/unix_heap_probe.exe" "$work/"

KESTREL_SCREEN=1280x720x24 "$env_sh" start "$state" >/dev/null
for arenas in "" 2; do
  if [ -n "$arenas" ]; then echo "MALLOC_ARENA_MAX=$arenas:"; else echo "as it is:"; fi
  "$here/split-memory.sh" '^[^ ]*unix_heap_probe\.exe' 30 >"$work/split.txt" &
  splitter=$!
  env ${arenas:+MALLOC_ARENA_MAX=$arenas} "$env_sh" run "$state" "$work/unix_heap_probe.exe" \
    "Z:${work//\//\\}\\clip.avi" "$plays" 2>&1 | grep -v '^ALSA lib' || true
  wait "$splitter" || true
  cat "$work/split.txt"
done
