#!/bin/sh
# The sound device of the audio tests' Wine processes (see capture-asound.conf.in):
# appends what is played to played.raw in the folder that the running test
# names in $KESTREL_AUDIO_CAPTURE/target, and the time of each opening of the
# device to opened there. With no folder named, the sound goes nowhere.
target="$(cat "$KESTREL_AUDIO_CAPTURE/target" 2>/dev/null)"
if [ -z "$target" ] || [ ! -d "$target" ]; then
  exec cat >/dev/null
fi
date +%s%N >>"$target/opened"
exec cat >>"$target/played.raw"
