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
# report is ended.
set -uo pipefail
env_sh="${1:?usage}"; state="${2:?usage}"; program="${3:?usage}"; shift 3
report="$(mktemp /tmp/kestrel-report.XXXXXX)"
rm -f "$report"; report="$report.xml"
trap 'rm -f "$report"' EXIT
# The program runs in a process group of its own, so that a teardown that
# hangs instead of crashing can be ended (ours only) once the report is whole.
set -m
"$env_sh" run "$state" "$program" "--gtest_output=xml:Z:${report//\//\\}" "$@" &
pid=$!
set +m
waited=0
while kill -0 "$pid" 2>/dev/null; do
  if grep -q '</testsuites>' "$report" 2>/dev/null; then
    waited=$((waited + 1))
    if [ "$waited" -gt 300 ]; then
      echo "run-by-report: the program did not end 30 s after its report; ending it" >&2
      kill -KILL -- "-$pid" 2>/dev/null
      break
    fi
  fi
  sleep 0.1
done
wait "$pid"
rc=$?
[ "$rc" -eq 0 ] && exit 0
if [ ! -s "$report" ]; then
  echo "run-by-report: the program ended with $rc before writing its report" >&2
  exit 1
fi
head="$(grep -m1 '<testsuites ' "$report")"
count() { sed -n "s/.* $1=\"\([0-9]*\)\".*/\1/p" <<<"$head"; }
tests="$(count tests)"; failures="$(count failures)"; errors="$(count errors)"
if [ "${tests:-0}" -gt 0 ] && [ "${failures:-1}" -eq 0 ] && [ "${errors:-1}" -eq 0 ] \
  && ! grep -q '<skipped' "$report"; then
  echo "run-by-report: all $tests tests passed; the process then ended with $rc (Wine's teardown)"
  exit 0
fi
echo "run-by-report: $tests tests, $failures failed, $errors errors (exit code $rc)" >&2
exit 1
