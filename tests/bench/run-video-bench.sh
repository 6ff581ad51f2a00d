#!/usr/bin/env bash
# Processor use while a video plays, under Wine on a 1024 x 768 screen: a
# 640 x 480 clip at 30 frames a second (a moving test picture), fitted to the
# screen and repeated, measured by video_cpu_bench.exe: as MJPEG in AVI
# through DirectShow, and as H.264 in MP4 through Media Foundation.
#
#   [VIDEO_BENCH_SECONDS=N] tests/bench/run-video-bench.sh BUILD_DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: run-video-bench.sh BUILD_DIR" >&2; exit 2; }
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
. "$here/bench-env.sh" video-bench

gst-launch-1.0 -q videotestsrc num-buffers=300 pattern=ball \
  ! video/x-raw,width=640,height=480,framerate=30/1 ! jpegenc ! avimux \
  ! filesink location="$work/clip.avi"
gst-launch-1.0 -q videotestsrc num-buffers=300 pattern=ball \
  ! video/x-raw,width=640,height=480,framerate=30/1 ! x264enc ! video/x-h264,profile=main \
  ! mp4mux ! filesink location="$work/clip.mp4"
"$env_sh" start "$state" >/dev/null
seconds="${VIDEO_BENCH_SECONDS:-10}"
"$env_sh" run "$state" "$build/tests/bench/video_cpu_bench.exe" "Z:${work//\//\\}\\clip.avi" "$seconds"
# Wine's Media Foundation crashes its process at exit, after the figures.
"$env_sh" run "$state" "$build/tests/bench/video_cpu_bench.exe" "Z:${work//\//\\}\\clip.mp4" "$seconds" \
  mediafoundation || true
