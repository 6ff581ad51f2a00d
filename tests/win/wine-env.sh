#!/usr/bin/env bash
# The Windows tests' environment: a private Wine prefix and an Xvfb display,
# both inside the build tree, started once for a CTest run and stopped by
# process id (Xvfb) and by prefix (wineserver -k) at the end.
#
#   wine-env.sh start STATE_DIR     Xvfb on a free display, prefix booted, wineserver kept alive
#   wine-env.sh stop STATE_DIR      end both
#   wine-env.sh run STATE_DIR PROGRAM [ARGS...]   run a Windows program there; its exit code is ours
#
# KESTREL_HEADS="1280x720 768x1024" (at start) gives the display several
# monitors side by side, left to right, tops aligned: Xephyr with one screen
# per head and Xinerama, nested inside the Xvfb, and Wine told to take the
# monitors from Xinerama (UseXRandR "N"), so that it reports one monitor per
# head.
set -uo pipefail

cmd="${1:?usage}"; state="${2:?usage}"
WINE="${KESTREL_WINE:-/usr/lib/wine/wine64}"
WINESERVER="${KESTREL_WINESERVER:-/usr/lib/wine/wineserver64}"
[ -x "$WINESERVER" ] || WINESERVER=/usr/lib/wine/wineserver
mkdir -p "$state"
state="$(cd "$state" && pwd)"
export WINEPREFIX="$state/prefix"
# Wine's heap checks fill freed blocks with a pattern, so a use after free
# faults at once instead of now and then.
export WINEDEBUG="${WINEDEBUG:--all,warn+heap}"
# Keep the prefix quiet: no desktop menu entries, no Mono or Gecko installers.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export WINEARCH=win64

display_env() {
  [ -f "$state/display" ] && export DISPLAY=":$(cat "$state/display")"
}

case "$cmd" in
start)
  "$0" stop "$state" >/dev/null 2>&1
  if [ -n "${KESTREL_DISPLAY:-}" ]; then
    # Use a display that is already there (the user's screen).
    echo "${KESTREL_DISPLAY#:}" >"$state/display.tmp"
  else
  screen="${KESTREL_SCREEN:-1024x768x24}"
  if [ -n "${KESTREL_HEADS:-}" ]; then
    # Room for Xephyr's windows, one per head, side by side.
    w=0; h=0
    for head in $KESTREL_HEADS; do
      w=$((w + ${head%x*})); [ "${head#*x}" -gt "$h" ] && h="${head#*x}"
    done
    screen="${w}x${h}x24"
  fi
  # -displayfd makes Xvfb choose a free display and tell us its number.
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp \
    3>"$state/display.tmp" >"$state/xvfb.log" 2>&1 &
  echo $! >"$state/xvfb.pid"
  for _ in $(seq 100); do
    [ -s "$state/display.tmp" ] && break
    sleep 0.1
  done
  if [ ! -s "$state/display.tmp" ]; then
    echo "wine-env: Xvfb did not start (see $state/xvfb.log)" >&2; exit 1
  fi
  fi
  tr -d '\n' <"$state/display.tmp" >"$state/display"
  display_env
  if [ -n "${KESTREL_HEADS:-}" ]; then
    screens=()
    for head in $KESTREL_HEADS; do screens+=(-screen "$head"); done
    rm -f "$state/display.tmp"
    Xephyr -displayfd 3 "${screens[@]}" +xinerama -nolisten tcp \
      3>"$state/display.tmp" >"$state/xephyr.log" 2>&1 &
    echo $! >"$state/xephyr.pid"
    for _ in $(seq 100); do
      [ -s "$state/display.tmp" ] && break
      sleep 0.1
    done
    if [ ! -s "$state/display.tmp" ]; then
      echo "wine-env: Xephyr did not start (see $state/xephyr.log)" >&2; exit 1
    fi
    tr -d '\n' <"$state/display.tmp" >"$state/display"
    display_env
  fi
  if [ ! -f "$WINEPREFIX/.booted" ]; then
    # A 64-bit-only prefix; wineboot complains harmlessly about syswow64.
    "$WINE" wineboot -i >"$state/wineboot.log" 2>&1
    "$WINESERVER" -w
    touch "$WINEPREFIX/.booted"
  fi
  if [ ! -f "$WINEPREFIX/.no-crash-dialog" ]; then
    # A program that faults ends at once with a backtrace on its output:
    # Wine's crash dialog would hold it (and its windows on the screen) until
    # the test's time-out, and the tests after it would see those windows.
    "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
      >>"$state/wineboot.log" 2>&1 && touch "$WINEPREFIX/.no-crash-dialog"
  fi
  if [ -n "${KESTREL_HEADS:-}" ]; then
    "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /t REG_SZ /d N /f \
      >/dev/null 2>&1
    "$WINESERVER" -w
  fi
  # Keep one wineserver alive for the whole run: programs then start fast.
  "$WINESERVER" -p </dev/null >/dev/null 2>&1
  echo "wine-env: display $DISPLAY, prefix $WINEPREFIX"
  ;;
stop)
  "$WINESERVER" -k 2>/dev/null
  if [ -f "$state/xephyr.pid" ]; then
    kill "$(cat "$state/xephyr.pid")" 2>/dev/null
    rm -f "$state/xephyr.pid"
  fi
  rm -f "$state/run-unfinished"
  if [ -f "$state/xvfb.pid" ]; then
    kill "$(cat "$state/xvfb.pid")" 2>/dev/null
    rm -f "$state/xvfb.pid"
  fi
  rm -f "$state/display" "$state/display.tmp"
  ;;
run)
  shift 2
  display_env
  if [ -z "${DISPLAY:-}" ]; then echo "wine-env: not started (no display in $state)" >&2; exit 1; fi
  # Wine may start helper processes (services, explorer) that live on after
  # the program; giving the program a file instead of our output pipe keeps
  # them from holding the caller's pipe open.
  # A run that was ended from outside (a test's time-out kills this script)
  # leaves its mark: its Windows processes may live on in the prefix with
  # their windows on the screen, so the next run ends them first.
  if [ -f "$state/run-unfinished" ]; then
    echo "wine-env: the last run was ended from outside; ending what it left in the prefix" >&2
    "$WINESERVER" -k 2>/dev/null
    "$WINESERVER" -w 2>/dev/null
    "$WINESERVER" -p </dev/null >/dev/null 2>&1
  fi
  touch "$state/run-unfinished"
  out="$(mktemp "$state/run.XXXXXX")"
  "$WINE" "$@" </dev/null >"$out" 2>&1
  rc=$?
  rm -f "$state/run-unfinished"
  cat "$out"
  rm -f "$out"
  exit $rc
  ;;
*) echo "usage: wine-env.sh start|stop|run STATE_DIR ..." >&2; exit 2 ;;
esac
