#!/usr/bin/env bash
# kestrel-pack build --quick over a folder of camera-sized photos with
# --fit 1920x1080: wall time and peak memory with one worker and with one
# per core (--jobs), and the share of the time spent decoding the JPEGs
# (djpeg at the scale the build decodes at, over the same files). The anchor
# is ImageMagick's mogrify -resize 1920x1080 over copies of the same JPEGs,
# in the same run (mogrify does not read the RAW files here: no delegate).
#
#   tests/bench/run-pack-folder-bench.sh BUILD_DIR [PHOTOS] [RAWS]
#
# BUILD_DIR is a native build with kestrel-pack (the native-release preset
# for real figures). PHOTOS 24-megapixel JPEGs (default 500; a few distinct
# pictures, copied, since the decode costs the same) and RAWS digital
# negatives of 24 megapixels with a full-size preview (default 4) are made
# in a scratch folder at run time and removed afterwards.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: run-pack-folder-bench.sh BUILD_DIR [PHOTOS] [RAWS]" >&2; exit 2; }
build="$(cd "$1" && pwd)"
photos="${2:-500}"
raws="${3:-4}"
pack="$build/bin/kestrel-pack"
[ -x "$pack" ] || { echo "run-pack-folder-bench: build kestrel-pack first" >&2; exit 1; }
for tool in convert mogrify djpeg python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "run-pack-folder-bench: $tool is missing" >&2; exit 1; }
done
work="$(mktemp -d /tmp/kestrel-pack-folder-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
cores="$(nproc)"

echo "machine: $cores cores, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "making $photos photos of 6000 x 4000 and $raws RAW files ..."
# Five distinct photos: gradients and noise, so that they compress like photos.
mkdir -p "$work/src"
for i in 1 2 3 4 5; do
  convert -size 6000x4000 "plasma:fractal" -seed "$i" -attenuate 0.3 +noise Gaussian \
    -quality 90 "$work/src/p$i.jpg"
done
mkdir -p "$work/lib/2024/July" "$work/lib/2025/May"
for ((n = 1; n <= photos; n++)); do
  dir="$work/lib/2024/July"
  ((n % 2 == 0)) && dir="$work/lib/2025/May"
  cp "$work/src/p$(((n % 5) + 1)).jpg" "$dir/IMG_$n.jpg"
done
# Digital negatives: a 6000 x 4000 sensor (RGGB, 16 bits) with the photo as
# full-size preview, as cameras make them.
python3 - "$work/src/p1.jpg" "$work/lib/2025/May" "$raws" <<'EOF'
import struct, sys
preview = open(sys.argv[1], 'rb').read()
w, h = 6000, 4000
# RGGB: even rows R G, odd rows G B
even = struct.pack('<2H', 20000, 26000) * (w // 2)
odd = struct.pack('<2H', 26000, 16000) * (w // 2)
raw = (even + odd) * (h // 2)

def ifd(entries, at, extra_at):
    entries = sorted(entries)
    out = struct.pack('<H', len(entries)); tail = b''
    for tag, typ, count, data in entries:
        if isinstance(data, int):
            data = struct.pack('<I', data)
        if len(data) <= 4:
            out += struct.pack('<HHI', tag, typ, count) + data.ljust(4, b'\0')
        else:
            out += struct.pack('<HHII', tag, typ, count, extra_at + len(tail))
            tail += data + (b'\0' if len(data) % 2 else b'')
    return out + struct.pack('<I', 0) + tail

def dng(path):
    # Layout: header, IFD0 (+ values), IFD1 (+ values), preview, sensor.
    def size_of(entries):
        return 6 + 12 * len(entries) + sum((len(d) + 1) & ~1 for _, _, _, d in entries
                                           if not isinstance(d, int) and len(d) > 4)
    def main(sub, prev):
        return [(254, 4, 1, 1), (256, 4, 1, w), (257, 4, 1, h),
                (258, 3, 3, struct.pack('<3H', 8, 8, 8)), (259, 3, 1, struct.pack('<H', 7)),
                (262, 3, 1, struct.pack('<H', 6)), (271, 2, 8, b'Kestrel\0'),
                (272, 2, 12, b'Test Camera\0'), (273, 4, 1, prev), (277, 3, 1, struct.pack('<H', 3)),
                (278, 4, 1, h), (279, 4, 1, len(preview)), (330, 4, 1, sub),
                (50706, 1, 4, bytes([1, 4, 0, 0])), (50708, 2, 20, b'Kestrel Test Camera\0'),
                (50721, 10, 9, struct.pack('<18i', 1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1)),
                (50728, 5, 3, struct.pack('<6I', 1, 1, 1, 1, 1, 1)), (50778, 3, 1, struct.pack('<H', 21))]
    def sub_ifd(data):
        return [(254, 4, 1, 0), (256, 4, 1, w), (257, 4, 1, h), (258, 3, 1, struct.pack('<H', 16)),
                (259, 3, 1, struct.pack('<H', 1)), (262, 3, 1, struct.pack('<H', 32803)),
                (273, 4, 1, data), (277, 3, 1, struct.pack('<H', 1)), (278, 4, 1, h),
                (279, 4, 1, len(raw)), (33421, 3, 2, struct.pack('<2H', 2, 2)),
                (33422, 1, 4, bytes([0, 1, 1, 2])), (50717, 4, 1, 65535)]
    ifd0_at = 8
    ifd1_at = ifd0_at + size_of(main(0, 0))
    prev_at = ifd1_at + size_of(sub_ifd(0))
    data_at = prev_at + ((len(preview) + 1) & ~1)
    with open(path, 'wb') as f:
        f.write(b'II*\0' + struct.pack('<I', ifd0_at))
        f.write(ifd(main(ifd1_at, prev_at), ifd0_at, ifd0_at + 6 + 12 * len(main(0, 0))))
        f.write(ifd(sub_ifd(data_at), ifd1_at, ifd1_at + 6 + 12 * len(sub_ifd(0))))
        f.write(preview + (b'\0' if len(preview) % 2 else b''))
        f.write(raw)

for i in range(int(sys.argv[3])):
    dng('%s/RAW_%d.dng' % (sys.argv[2], i + 1))
EOF
du -sh "$work/lib" | sed 's/^/folder: /'

# "SECONDS PEAK_MB" of a command, from GNU time.
measure() {
  /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >"$work/out.txt" 2>&1 || {
    cat "$work/out.txt" >&2
    return 1
  }
  awk '{ printf "%.1f s, peak %.0f MB", $1, $2 / 1024 }' "$work/time.txt"
}

for jobs in 1 "$cores"; do
  rm -f "$work/out.ibx"
  echo "kestrel-pack --jobs $jobs: $(measure "$pack" build --quick "$work/lib" --title Bench \
    --publisher Bench --fit 1920x1080 --jobs "$jobs" -o "$work/out.ibx")"
  tail -2 "$work/out.txt" | head -1
done
ls -l "$work/out.ibx" | awk '{ printf "store: %.1f MB\n", $5 / 1048576 }'

# Decoding alone: every JPEG at half scale (6000 x 4000 -> 3000 x 2000, the
# smallest scale that still covers 1920 x 1080, as the build decodes), one
# at a time.
echo "djpeg -scale 1/2 over the JPEGs (decode only, one at a time): $(measure \
  bash -c 'for f in "$1"/*/*/*.jpg; do djpeg -scale 1/2 -outfile /dev/null "$f"; done' _ "$work/lib")"

mkdir -p "$work/magick"
find "$work/lib" -name '*.jpg' -exec cp -t "$work/magick" {} +
echo "mogrify -resize 1920x1080 over copies of the JPEGs: $(measure \
  mogrify -resize 1920x1080 "$work/magick"/*.jpg)"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
