#!/usr/bin/env bash
# Runs one Windows test program on a 256-colour display of its own (an 8-bit
# Xvfb with its own Wine prefix), started before and stopped after the run.
#   run_on_palette_display.sh WINE_ENV STATE_DIR PROGRAM [ARGS...]
set -uo pipefail
env="$1"; state="$2"; shift 2
KESTREL_SCREEN=1024x768x8 "$env" start "$state" >/dev/null || exit 1
"$env" run "$state" "$@"
rc=$?
"$env" stop "$state"
exit $rc
