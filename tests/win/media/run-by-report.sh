#!/usr/bin/env bash
# Runs a GoogleTest program under Wine and takes its result from the
# program's own report rather than from how the process ended.
#
#   run-by-report.sh WINE_ENV STATE_DIR PROGRAM [ARGS...]
#
# For the Media Foundation tests: Wine's Media Foundation takes the process
# down after main has returned (a segmentation fault in one of its own threads
# during teardown; a 40-line program that only plays one file through it ends
# the same way), and now and then hangs there instead, so the exit code says
# nothing about the tests. The run passes when the report exists, lists at
# least one test, and has no failure, error or skipped test; a crash before the
# report was written fails it, and a program still running 30 s after its
# report, or without a report after KESTREL_ATTEMPT_SECONDS (150), is ended. A
# failed run is repeated once: Wine's Media Foundation now and then never ends
# a play under load; a fault of ours fails both runs.
set -uo pipefail
env_sh="${1:?usage}"; state="${2:?usage}"; program="${3:?usage}"; shift 3
report="$(mktemp /tmp/kestrel-report.XXXXXX)"
rm -f "$report"; report="$report.xml"
trap 'rm -f "$report"' EXIT

# attempt: one run of the program, judged by its report; 0 when it passed.
attempt() {
  rm -f "$report"
  # The program runs in a process group of its own, so that it can be ended
  # (ours only) when it hangs: 30 s after its report is whole, or when it
  # has run for the attempt's limit without one.
  set -m
  "$env_sh" run "$state" "$program" "--gtest_output=xml:Z:${report//\//\\}" "$@" &
  local pid=$!
  set +m
  local waited=0 ticks=0
  while kill -0 "$pid" 2>/dev/null; do
    ticks=$((ticks + 1))
    if grep -q '</testsuites>' "$report" 2>/dev/null; then
      waited=$((waited + 1))
    fi
    if [ "$waited" -gt 300 ] || [ "$ticks" -gt $((limit * 10)) ]; then
      if [ "$waited" -gt 0 ]; then
        echo "run-by-report: the program did not end 30 s after its report; ending it" >&2
      else
        echo "run-by-report: no report after ${limit} s; ending the program" >&2
      fi
      local left
      left="$(cat "$state/run-unfinished" 2>/dev/null)"
      kill -KILL -- "-$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      # What it printed until then.
      [ -n "$left" ] && [ -f "$left" ] && grep -v '^ALSA lib' "$left" >&2
      break
    fi
    sleep 0.1
  done
  wait "$pid" 2>/dev/null
  local rc=$?
  if [ ! -s "$report" ]; then
    echo "run-by-report: the program ended with $rc before writing its report" >&2
    return 1
  fi
  local head tests failures errors
  head="$(grep -m1 '<testsuites ' "$report")"
  count() { sed -n "s/.* $1=\"\([0-9]*\)\".*/\1/p" <<<"$head"; }
  tests="$(count tests)"; failures="$(count failures)"; errors="$(count errors)"
  if [ "${tests:-0}" -gt 0 ] && [ "${failures:-1}" -eq 0 ] && [ "${errors:-1}" -eq 0 ] \
    && ! grep -q '<skipped' "$report"; then
    echo "run-by-report: all $tests tests passed; the process then ended with $rc"
    return 0
  fi
  echo "run-by-report: $tests tests, $failures failed, $errors errors (exit code $rc)" >&2
  return 1
}

limit="${KESTREL_ATTEMPT_SECONDS:-150}"
attempt "$@" && exit 0
# Wine's Media Foundation now and then never ends a play under load (and then
# hangs when the player is shut down); one more run tells that from a fault
# of ours, which fails every time.
echo "run-by-report: running the program once more" >&2
attempt "$@"
