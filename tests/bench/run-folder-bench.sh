#!/usr/bin/env bash
# The walk of a user's folders under Wine: for N pictures (empty files; the
# walk reads names) in 1,000 folders on the prefix's C: drive, how soon the
# engine's walk (FolderScanThread, the wide-character file calls) finds the
# first one and all of them, what the found list and the process's private
# memory grow by per picture, and, in the same run, how soon a store of N
# items yields its first item.
#
#   tests/bench/run-folder-bench.sh BUILD_DIR [N ...]   (default 10000 100000)
#
# BUILD_DIR is a Windows build with folder_scan_bench_win built (a Release
# build gives the real figures).
set -euo pipefail
build="$(cd "${1:?usage: run-folder-bench.sh BUILD_DIR [N ...]}" && pwd)"
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 100000)
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/bench-env.sh" folder-bench
"$env_sh" start "$state" >/dev/null
trees="$state/prefix/drive_c/bench"
for n in "${sizes[@]}"; do
  python3 - "$trees/$n" "$n" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
per = n // 1000
for f in range(1000):
    folder = os.path.join(root, "Folder %04d" % f)
    os.makedirs(folder)
    for p in range(per):
        open(os.path.join(folder, "IMG_%05d.JPG" % (f * per + p)), "w").close()
PY
done
"$env_sh" run "$state" "$build/tests/bench/folder_scan_bench.exe" --tree 'C:\bench' "${sizes[@]}"
