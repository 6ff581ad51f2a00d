#!/usr/bin/env bash
# The anonymous memory of a Windows program under Wine as Linux sees it, split
# in two: what Wine's Windows side allocated (the program's own heaps, low in
# the address space) and what its Unix side allocated (glibc's heap and
# per-thread arenas, used by Wine's drivers, GStreamer and Mesa). Waits for a
# process whose command line matches PATTERN (an extended regular expression)
# and prints one line every SECONDS until it ends.
#
#   tests/bench/split-memory.sh PATTERN SECONDS
set -uo pipefail
pattern="${1:?usage: split-memory.sh PATTERN SECONDS}"
interval="${2:?usage: split-memory.sh PATTERN SECONDS}"
pid=""
for _ in $(seq 1 240); do
  pid="$(pgrep -f "$pattern" | head -1)"
  [ -n "$pid" ] && break
  sleep 0.5
done
[ -n "$pid" ] || exit 0
start=$(date +%s)
while [ -r "/proc/$pid/smaps" ]; do
  awk -v t="$(($(date +%s) - start))s" '
    /^[0-9a-f]+-[0-9a-f]+ / {
      split($1, range, "-")
      high = length(range[1]) >= 12 && substr(range[1], 1, 2) >= "7e"
      kind = $6 == "[heap]" ? "unix" : $6 != "" ? "file" : high ? "unix" : "windows"
      next
    }
    /^Rss:/ { rss[kind] += $2 }
    END {
      if (rss["windows"] + rss["unix"] > 0)
        printf "%-6s anonymous: Windows side %6.1f MB, Unix side %6.1f MB\n", t, rss["windows"] / 1024, rss["unix"] / 1024
    }' "/proc/$pid/smaps" 2>/dev/null
  sleep "$interval"
done
