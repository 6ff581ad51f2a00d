#!/usr/bin/env bash
# The store open, natively and under Wine in one run: store_open_bench of a
# build for this machine (the anchor) and of a Windows build, each over
# stores of N items (default 10000 100000).
#
#   tests/bench/run-store-open-bench.sh WIN_BUILD_DIR NATIVE_BUILD_DIR [N ...]
#
# Both build directories need the store_open_bench target built (Release
# builds, "win64" and "native-release", give the real figures).
set -euo pipefail
win="$(cd "${1:?usage: run-store-open-bench.sh WIN_BUILD_DIR NATIVE_BUILD_DIR [N ...]}" && pwd)"
native="$(cd "${2:?usage: run-store-open-bench.sh WIN_BUILD_DIR NATIVE_BUILD_DIR [N ...]}" && pwd)"
shift 2
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/bench-env.sh" store-open
"$env_sh" start "$state" >/dev/null
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "=== this machine"
"$native/tests/bench/store_open_bench" "$@"
echo "=== Wine"
"$env_sh" run "$state" "$win/tests/bench/store_open_bench.exe" "$@"
