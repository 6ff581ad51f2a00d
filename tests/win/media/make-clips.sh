#!/usr/bin/env bash
# Makes the video clips of the Windows tests: short MJPEG AVI files of one
# solid colour, written with GStreamer's command-line tool.
#
#   make-clips.sh OUT_DIR
#
# green.avi: 160 x 120, 15 frames a second, 3 seconds, colour 0x20C040.
set -euo pipefail
out="${1:?usage: make-clips.sh OUT_DIR}"
mkdir -p "$out"
clip() { # name colour(0xRRGGBB) seconds
  local name="$1" colour="$2" frames=$(( $3 * 15 ))
  gst-launch-1.0 -q videotestsrc num-buffers="$frames" pattern=solid-color \
    foreground-color="0xff${colour#0x}" \
    ! video/x-raw,width=160,height=120,framerate=15/1 ! jpegenc ! avimux \
    ! filesink location="$out/$name.tmp"
  mv "$out/$name.tmp" "$out/$name"
}
clip green.avi 0x20C040 3
