#!/usr/bin/env bash
# The engine's own processor use during a show, under Wine on a 1920x1080
# screen: a store of large pictures held still (the anchor) and the same
# store with Gentle motion, one after the other in one run, each SECONDS
# long after a few seconds of start. Counts the engine's process and the X
# server it draws through (the screen's copy is the X server's work here),
# as a share of one core.
#
#   tests/bench/run-motion-cpu-bench.sh BUILD_DIR [SECONDS]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: run-motion-cpu-bench.sh BUILD_DIR [SECONDS]" >&2; exit 2; }
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
seconds="${2:-30}"
. "$here/bench-env.sh" motion-cpu

convert -size 2400x1600 radial-gradient:gold-navy -quality 90 "$work/a.jpg"
convert -size 2400x1600 gradient:darkgreen-skyblue -swirl 180 -quality 90 "$work/b.jpg"
KESTREL_SCREEN=1920x1080x24 "$env_sh" start "$state" >/dev/null
xvfb="$(cat "$state/xvfb.pid")"
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz="$(getconf CLK_TCK)"

for motion in none gentle; do
  show="$work/$motion"
  mkdir "$show"
  cat >"$work/$motion.json" <<JSON
{"title": "Motion CPU $motion", "publisher": "Kestrel Benchmarks",
 "defaults": {"motion": "$motion", "display": {"delay": 8, "order": 1}, "captions": {"location": 0}},
 "effects": [{"type": 0, "name": "Cut"}],
 "items": [{"image": "a.jpg"}, {"image": "b.jpg"}]}
JSON
  (cd "$work" && "$env_sh" run "$state" "$build/bin/kestrel-pack.exe" build "$motion.json" \
     -o "$motion/kestrel.ibx" >/dev/null)
  cp "$build/bin/kestrel.scr" "$show/kestrel.scr"
  "$env_sh" run "$state" "$show/kestrel.scr" /s &
  runner=$!
  engine=""
  for _ in $(seq 100); do
    engine="$(pgrep -f "^$show/kestrel\.scr" | head -1 || true)"
    [ -n "$engine" ] && break
    sleep 0.1
  done
  [ -n "$engine" ] || { echo "motion-cpu: the engine did not start" >&2; exit 1; }
  sleep 4
  e0="$(ticks "$engine")"; x0="$(ticks "$xvfb")"
  sleep "$seconds"
  e1="$(ticks "$engine")"; x1="$(ticks "$xvfb")"
  kill "$engine" 2>/dev/null || true
  wait "$runner" 2>/dev/null || true
  awk -v m="$motion" -v e=$((e1 - e0)) -v x=$((x1 - x0)) -v s="$seconds" -v hz="$hz" 'BEGIN {
    printf "%-7s engine %5.1f%%  X server %5.1f%%  together %5.1f%% of a core over %d s\n",
           m, 100 * e / hz / s, 100 * x / hz / s, 100 * (e + x) / hz / s, s }'
done
