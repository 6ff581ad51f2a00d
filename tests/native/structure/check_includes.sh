#!/usr/bin/env bash
# Checks that the source folders' includes run one way, down the floors below:
# a file includes headers of its own folder and of folders on lower floors,
# never of a folder beside it or above it. A portable file (not named *_win.h
# or *_win.cpp, and not in a Win32 folder) includes neither <windows.h> nor a
# *_win.h header. Prints one line a fault, "file:line: what", and exits 1 when
# there is any.
#
# Usage: check_includes.sh [SOURCE_DIR]   (default: this checkout)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/../../.." && pwd)}"
cd "$root"

# The floors, lowest first; folders on one floor do not include each other.
floors=(
    "framework"                           # the base: Win32 framework, COM ownership, text conversion
    "imaging audio common"                # on the base: pictures, sound, hand-off
    "engine/records control"              # record layouts; the tray program beside the engine
    "engine/settings"                     # the user's settings in the profile, the option table
    "engine/store"                        # the content store, its cipher, writer and catalogue
    "engine/media"                        # players: audio, video, animation; video geometry
    "engine/show"                         # the show: window, workers, transitions, sequencing
    "engine/dialog tools/kestrel-pack tools/demo installer" # settings dialog; the authoring tool, demo, package actions
    "engine/app"                          # the engine's modes
    "engine/win"                          # the program: entry point and resources
)
# Folders whose every file is Win32; elsewhere only *_win files are.
win32_folders="framework engine/dialog engine/win"

table=""
folders=()
for i in "${!floors[@]}"; do
    for folder in ${floors[$i]}; do
        table+="$folder=$i "
        folders+=("$folder")
    done
done

find "${folders[@]}" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) | LC_ALL=C sort |
    xargs awk -v table="$table" -v win32="$win32_folders" '
    BEGIN {
        n = split(table, entries, " ")
        for (i = 1; i <= n; ++i) {
            split(entries[i], kv, "=")
            floorOf[kv[1]] = kv[2]
        }
        split(win32, w, " ")
        for (i in w) win32Folder[w[i]] = 1
        faults = 0
    }
    # The folder of the table that holds path (the longest that is a prefix).
    function folderOf(path,    f, best) {
        best = ""
        for (f in floorOf)
            if (index(path, f "/") == 1 && length(f) > length(best)) best = f
        return best
    }
    function fault(text) {
        printf "%s:%d: %s\n", FILENAME, FNR, text
        ++faults
    }
    FNR == 1 {
        here = folderOf(FILENAME)
        portable = !(here in win32Folder) && FILENAME !~ /_win\.(h|cpp)$/
    }
    /^[ \t]*#[ \t]*include[ \t]*[<"]/ {
        line = $0
        sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
        quoted = substr(line, 1, 1) == "\""
        header = substr(line, 2)
        sub(/[>"].*$/, "", header)
        if (!quoted) {
            if (portable && tolower(header) == "windows.h")
                fault("a portable file includes <windows.h>")
            next
        }
        if (portable && header ~ /_win\.h$/)
            fault("a portable file includes the Win32 header " header)
        there = folderOf(header)
        if (there == "")
            fault("includes " header ", which is in no folder of the floors")
        else if (there != here && floorOf[there] >= floorOf[here])
            fault(here " (floor " floorOf[here] ") includes " header " from " there \
                  " (floor " floorOf[there] ")" (floorOf[there] == floorOf[here] ? ", beside it" : ", above it"))
    }
    END { exit faults > 0 }
    ' || exit 1
