#!/usr/bin/env bash
# Runs one Windows test program on a display of several monitors of its own
# (Xephyr heads, see wine-env.sh), started before and stopped after the run.
#   run_on_heads.sh "WxH WxH ..." WINE_ENV STATE_DIR PROGRAM [ARGS...]
set -uo pipefail
heads="$1"; env="$2"; state="$3"; shift 3
KESTREL_HEADS="$heads" "$env" start "$state" >/dev/null || exit 1
"$env" run "$state" "$@"
rc=$?
"$env" stop "$state"
exit $rc
