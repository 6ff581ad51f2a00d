#!/usr/bin/env bash
# How long a key takes to end the show while the worker is busy, from the key
# to the end of the engine's process, for RUNS runs of each store:
#  Stop   a greyscale progressive JPEG of 4096 x 4096 in 704 scans (each scan
#         one DCT coefficient, refined bit by bit; made with libjpeg by a small
#         program built here), alone in a store: the engine's own decoder;
#  Tiff   a folder show of one LZW TIFF of 12000 x 9000 that only the system's
#         codecs read, decoded again at every hold (no delay): the codec's
#         bands;
#  Pipe   a folder show of a named pipe (a Unix FIFO) posing as zz.jpg beside
#         one picture;
#  Plain  the anchor: the same show as Stop with an ordinary JPEG of that size,
#         whose decode (at 1/8 scale) is over long before the key, so only the
#         way out is measured.
# The show starts, a key comes 2.5 s later (posted to the show window by
# endurance_bench.exe) and the time from it to the end of the process is
# reported.
#
#   tests/bench/run-stop-bench.sh BUILD_DIR [ENGINE.scr] [RUNS]
#
# BUILD_DIR is a Windows build with kestrel, kestrel-pack and endurance_bench built; ENGINE.scr
# (default BUILD_DIR/bin/kestrel.scr) lets another engine be measured on the
# same stores.
set -euo pipefail
build="$(cd "${1:?usage: run-stop-bench.sh BUILD_DIR [ENGINE.scr] [RUNS]}" && pwd)"
engine="${2:-$build/bin/kestrel.scr}"
runs="${3:-5}"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/bench-env.sh" stop-bench

cat >"$work/scans.cpp" <<'CPP'
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <jpeglib.h>
int main(int, char** argv) {
    const int size = 4096;
    std::vector<jpeg_scan_info> scans;
    for (int k = 0; k < 64; ++k) {
        scans.push_back({1, {0, 0, 0, 0}, k, k, 0, 10});
        for (int al = 9; al >= 0; --al)
            scans.push_back({1, {0, 0, 0, 0}, k, k, al + 1, al});
    }
    jpeg_compress_struct c{};
    jpeg_error_mgr e{};
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    FILE* f = std::fopen(argv[1], "wb");
    jpeg_stdio_dest(&c, f);
    c.image_width = c.image_height = size;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 50, TRUE);
    c.scan_info = scans.data();
    c.num_scans = static_cast<int>(scans.size());
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(size);
    std::srand(1);
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < size; ++x)
            row[x] = static_cast<unsigned char>((x + c.next_scanline) / 32 + (std::rand() & 7));
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}
CPP
g++ -O2 "$work/scans.cpp" -o "$work/scans" -ljpeg
"$work/scans" "$work/scans.jpg"
# The tool refuses a picture of that many scans (its thumbnail does not
# decode): the store is made with an ordinary JPEG of the same size, and its
# item record is then replaced by a helper built from the store library.
cat >"$work/swap.cpp" <<'CPP'
#include "engine/store/content_store.h"
#include "engine/store/store_file.h"
#include "engine/store/store_writer.h"
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
// swap IN.ibx GROUP NAME DATA OUT.ibx: a copy of IN with one record's data replaced.
int main(int, char** argv) {
    ContentStore in;
    if (!in.openPath(argv[1], true))
        return 1;
    std::ifstream file(argv[4], std::ios::binary);
    const std::vector<uint8_t> replacement{std::istreambuf_iterator<char>(file), {}};
    StoreWriter out;
    const StoreHandle* h = in.handle();
    for (uint32_t i = 0; i < storeEntryCount(h); ++i) {
        const StoreDirectoryEntry* e = storeEntryAt(h, i);
        if (e->deleted != 0)
            continue;
        const std::string group(e->group), name(e->name);
        std::vector<uint8_t> data(e->size);
        if (!in.readRecord(group.c_str(), name.c_str(), data.data(), e->size))
            return 2;
        if (group == argv[2] && name == argv[3])
            data = replacement;
        out.add(group, name, data);
    }
    return out.write(argv[5]) ? 0 : 3;
}
CPP
root="$(cd "$here/../.." && pwd)"
g++ -std=c++20 -O1 -I"$root" -I"$build/engine/generated" "$work/swap.cpp" \
  "$root"/engine/store/{store_file,store_writer,record_cipher,content_store}.cpp -o "$work/swap"
convert -size 4096x4096 gradient:black-white -colorspace Gray -quality 50 "$work/p.jpg"
cat >"$work/Stop.json" <<JSON
{"title": "Stop", "publisher": "Kestrel Bench",
 "defaults": {"display": {"delay": 0, "order": 1}, "captions": {"location": 0}},
 "effects": [{"type": 0, "name": "Cut"}],
 "items": [{"image": "p.jpg"}]}
JSON
pack="$build/bin/kestrel-pack.exe"
"$env_sh" start "$state" >/dev/null
# With no window manager here, Wine's X11 driver waits 2 s for one to withdraw
# a managed (full-screen) window as it is destroyed; with its windows
# unmanaged the figure is the engine's own way out.
"$env_sh" run "$state" reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1
(cd "$work" && "$env_sh" run "$state" "$pack" build Stop.json -o Plain.ibx >/dev/null)
"$work/swap" "$work/Plain.ibx" 100 0 "$work/scans.jpg" "$work/Stop.ibx"
# The folder shows: one TIFF; one picture and a named pipe.
mkdir "$work/tiff" "$work/pipe"
convert -size 12000x9000 gradient:red-blue -compress LZW "$work/tiff/c.tif"
convert -size 64x48 xc:red "$work/pipe/a.bmp"
mkfifo "$work/pipe/zz.jpg"
for folder in tiff pipe; do
  name="$(tr a-z A-Z <<<"${folder:0:1}")${folder:1}"
  cat >"$work/$name.json" <<JSON
{"title": "$name", "publisher": "Kestrel Bench",
 "userFolders": {"folders": ["Z:${work//\//\\\\}\\\\$folder"]},
 "defaults": {"display": {"delay": 0, "order": 1}, "captions": {"location": 0}},
 "effects": [{"type": 0, "name": "Cut"}]}
JSON
  (cd "$work" && "$env_sh" run "$state" "$pack" build "$name.json" -o "$name.ibx" >/dev/null)
done
for store in Stop Tiff Pipe Plain; do
  cp "$engine" "$work/$store.scr"
done
ls -l "$work/scans.jpg" | awk '{printf "picture: 4096 x 4096, 704 scans, %.0f KB\n", $5 / 1024}'
# The anchor: the same show with the ordinary JPEG, whose decode (at 1/8
# scale) is over long before the key, so only the way out is measured.
for store in Stop Tiff Pipe Plain; do
  for run in $(seq "$runs"); do
    echo -n "$store run $run: "
    "$env_sh" run "$state" "$build/tests/bench/endurance_bench.exe" \
      "Z:${work//\//\\}\\$store.scr" --stop 2500 || true
  done
done
