#!/usr/bin/env bash
# Background music over a held picture under Wine, measured by audio_bench.exe
# inside the show's process: processor time while the music plays, and the
# gap between the end of one track and the start of the next against the
# configured pause. Three 10-second tracks (a noisy chord) in sequential
# order, one picture held for a minute:
#   - without a sound device (the silent clock: tracks take their real time,
#     nothing is decoded), MP3 with a 2-second delay and with none;
#   - with a sound device (ALSA's null device, which takes the sound about
#     four times faster than real time, so the decoder works that much
#     harder than it would on a real device), MP3 (192 kbit/s), Ogg Vorbis
#     (quality 5) and PCM WAV, 2-second delay. An idle show's share is the
#     silent-clock figure.
#
#   tests/bench/run-audio-bench.sh BUILD_DIR [SECONDS]
#
# BUILD_DIR is a Windows build with kestrel, kestrel-pack and audio_bench
# built; each run lasts SECONDS (default 40).
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: run-audio-bench.sh BUILD_DIR [SECONDS]" >&2; exit 2; }
build="$(cd "$1" && pwd)"
seconds="${2:-40}"
here="$(cd "$(dirname "$0")" && pwd)"
media="$here/../win/media" # the sound capture of the tests
. "$here/bench-env.sh" audio-bench
bench="$build/tests/bench/audio_bench.exe"
pack="$build/bin/kestrel-pack.exe"
[ -x "$bench" ] && [ -x "$pack" ] || { echo "run-audio-bench: build audio_bench and kestrel-pack first" >&2; exit 1; }

"$env_sh" start "$state" >/dev/null
# Runs a Windows program there; its output without the sound library's notes.
run() {
  local out rc=0
  out="$("$env_sh" run "$state" "$@" 2>&1)" || rc=$?
  printf '%s\n' "$out" | grep -v '^ALSA lib' || true
  return $rc
}
# The Windows path of a Unix one (drive Z: is the Unix root).
winpath() { echo "Z:${1//\//\\}"; }

for i in 0 1 2; do
  run "$bench" make-wav "$(winpath "$work/t$i.wav")" 10 >/dev/null
  lame --quiet -b 192 "$work/t$i.wav" "$work/t$i.mp3"
  oggenc -Q -q 5 -o "$work/t$i.ogg" "$work/t$i.wav"
done
convert -size 1024x768 gradient:navy-teal "$work/p.bmp"

# store NAME EXT DELAY
store() {
  cat >"$work/$1.json" <<JSON
{"title": "$1", "publisher": "Kestrel Audio Bench",
 "defaults": {"display": {"delay": 60}, "audio": {"delay": $3, "order": 1}},
 "items": [{"image": "p.bmp"}], "audio": ["t0.$2", "t1.$2", "t2.$2"]}
JSON
  (cd "$work" && run "$pack" build "$1.json" -o "$1.ibx" >/dev/null)
  cp "$build/bin/kestrel.scr" "$work/$1.scr"
}

# bench TITLE [device]
bench() {
  echo "== $1${2:+, with a sound device}"
  if [ -n "${2:-}" ]; then
    mkdir -p "$work/capture"
    sed "s|@CAPTURE_SCRIPT@|$media/capture.sh|" "$media/capture-asound.conf.in" >"$work/capture/asound.conf"
    ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$work/capture/asound.conf" \
      KESTREL_AUDIO_CAPTURE="$work/capture" run "$bench" "$(winpath "$work/$1.scr")" "$seconds"
  else
    run "$bench" "$(winpath "$work/$1.scr")" "$seconds"
  fi
}

store mp3-delay2 mp3 2
store ogg-delay2 ogg 2
store wav-delay2 wav 2
store mp3-delay0 mp3 0
bench mp3-delay2
bench mp3-delay0
bench mp3-delay2 device
bench ogg-delay2 device
bench wav-delay2 device
