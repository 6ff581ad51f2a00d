#!/usr/bin/env bash
# Runs a Windows test program with the Wine prefix's win.ini unwritable, as a
# standard user on current Windows finds it (Wine itself lets anyone write
# it). `chattr +i` needs root; the flag is always taken off again.
#
#   run-readonly-profile.sh WINE_ENV STATE_DIR PROGRAM [ARGS...]
# Exit 77 (skipped) when the flag cannot be set.
set -uo pipefail
wine_env="${1:?usage}"; state="${2:?usage}"; shift 2
ini="$state/prefix/drive_c/windows/win.ini"
[ -f "$ini" ] || : >"$ini"
if ! chattr +i "$ini" 2>/dev/null; then
  echo "run-readonly-profile: cannot make $ini unwritable (needs root and chattr); skipped" >&2
  exit 77
fi
trap 'chattr -i "$ini"' EXIT INT TERM
before="$(sha256sum "$ini")"
KESTREL_READONLY_PROFILE=1 "$wine_env" run "$state" "$@"
rc=$?
# The test may not leave anything in the file either.
if [ "$(sha256sum "$ini")" != "$before" ]; then
  echo "run-readonly-profile: win.ini changed" >&2
  rc=1
fi
exit $rc
