#!/usr/bin/env bash
# Plants faults in a small scratch tree and checks that check_includes.sh
# fails and names each one by file and line, and passes the same tree once
# the faults are gone.
# Usage: check_includes_test.sh CHECK_SCRIPT SCRATCH_DIR
set -uo pipefail
check="$1"
tree="$2"
rm -rf "$tree"
trap 'rm -rf "$tree"' EXIT

# Every folder of the table must exist for the check to read the tree.
for folder in framework imaging audio common engine/records control engine/settings \
    engine/store engine/media engine/show engine/dialog tools/kestrel-pack \
    tools/demo installer engine/app engine/win; do
    mkdir -p "$tree/$folder"
done
printf '#pragma once\n' >"$tree/engine/show/sequencing.h"
printf '#pragma once\n' >"$tree/engine/records/layout.h"
printf '#pragma once\n' >"$tree/engine/media/player_win.h"
printf '#pragma once\n' >"$tree/engine/dialog/page.h"
printf '#pragma once\n' >"$tree/framework/com_ref.h"
printf '#pragma once\n' >"$tree/imaging/image.h"
# Allowed: own folder, lower floors, <windows.h> in a Win32 file.
printf '#include "engine/show/sequencing.h"\n#include "engine/records/layout.h"\n#include "engine/media/player_win.h"\n#include <windows.h>\n' \
    >"$tree/engine/show/window_win.cpp"
# The pictures stand on the framework.
printf '#include "framework/com_ref.h"\n' >"$tree/imaging/codec_win.cpp"

failed=0
expect() { # expect EXIT_CODE PATTERN...: the check's result and lines
    local want="$1"; shift
    local out rc
    out="$(bash "$check" "$tree" 2>&1)"
    rc=$?
    if [ "$want" -eq 0 ] && [ "$rc" -ne 0 ]; then
        echo "expected a pass, got:"; echo "$out"; failed=1
    elif [ "$want" -ne 0 ] && [ "$rc" -eq 0 ]; then
        echo "expected a failure, got a pass"; failed=1
    fi
    for pattern in "$@"; do
        grep -qF -- "$pattern" <<<"$out" || { echo "missing: $pattern"; echo "$out"; failed=1; }
    done
}

expect 0

# A climbing include (records below show), one beside (tools beside dialog),
# <windows.h> and a _win header in portable files, a folder outside the table,
# the framework on the pictures it carries.
printf '#pragma once\n\n#include "engine/show/sequencing.h"\n' >"$tree/engine/records/climbs.h"
printf '#include "engine/dialog/page.h"\n' >"$tree/tools/kestrel-pack/beside.cpp"
printf '// portable\n#include <Windows.h>\n' >"$tree/engine/show/timing.cpp"
printf '#include "engine/media/player_win.h"\n' >"$tree/engine/show/order.h"
printf '#include "elsewhere/thing.h"\n' >"$tree/common/stray.cpp"
printf '#include "imaging/image.h"\n' >"$tree/framework/picture.cpp"
expect 1 \
    "engine/records/climbs.h:3: engine/records (floor 2) includes engine/show/sequencing.h from engine/show (floor 6), above it" \
    "tools/kestrel-pack/beside.cpp:1: tools/kestrel-pack (floor 7) includes engine/dialog/page.h from engine/dialog (floor 7), beside it" \
    "engine/show/timing.cpp:2: a portable file includes <windows.h>" \
    "engine/show/order.h:1: a portable file includes the Win32 header engine/media/player_win.h" \
    "common/stray.cpp:1: includes elsewhere/thing.h, which is in no folder of the floors" \
    "framework/picture.cpp:1: framework (floor 0) includes imaging/image.h from imaging (floor 1), above it"

rm "$tree/engine/records/climbs.h" "$tree/tools/kestrel-pack/beside.cpp" "$tree/engine/show/timing.cpp" \
    "$tree/engine/show/order.h" "$tree/common/stray.cpp" "$tree/framework/picture.cpp"
expect 0

[ "$failed" -eq 0 ] && echo "check_includes: every planted fault named"
exit "$failed"
