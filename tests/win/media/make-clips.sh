#!/usr/bin/env bash
# Makes the video clips of the Windows tests: short files of one solid
# colour, written with GStreamer's command-line tool.
#
#   make-clips.sh OUT_DIR
#
# green.avi: 160 x 120, 15 frames a second, 3 seconds, colour 0x20C040.
# tone.avi: the same picture for 2 seconds with a 440 Hz tone (22050 Hz mono).
# green.mp4: green.avi's picture and length as H.264, with a 440 Hz tone as
# AAC, in an MP4 file (as cameras and telephones write them).
# home/.asoundrc: a sound device that plays into nothing, for a HOME under
# which Wine has a device to play the tone on.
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
gst-launch-1.0 -q avimux name=m ! filesink location="$out/tone.avi.tmp" \
  videotestsrc num-buffers=30 pattern=solid-color foreground-color=0xff20C040 \
  ! video/x-raw,width=160,height=120,framerate=15/1 ! jpegenc ! m. \
  audiotestsrc num-buffers=20 samplesperbuffer=2205 freq=440 \
  ! audio/x-raw,format=S16LE,rate=22050,channels=1 ! m.
mv "$out/tone.avi.tmp" "$out/tone.avi"
gst-launch-1.0 -q mp4mux name=m ! filesink location="$out/green.mp4.tmp" \
  videotestsrc num-buffers=45 pattern=solid-color foreground-color=0xff20C040 \
  ! video/x-raw,width=160,height=120,framerate=15/1 ! x264enc ! video/x-h264,profile=main ! m. \
  audiotestsrc num-buffers=30 samplesperbuffer=2205 freq=440 \
  ! audio/x-raw,format=S16LE,rate=22050,channels=1 ! audioconvert ! avenc_aac ! m.
mv "$out/green.mp4.tmp" "$out/green.mp4"
mkdir -p "$out/home"
echo 'pcm.!default { type null }' >"$out/home/.asoundrc"
