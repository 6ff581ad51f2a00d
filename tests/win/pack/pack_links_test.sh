#!/usr/bin/env bash
# A quick build by kestrel-pack.exe of a folder in the Wine prefix's drive that
# holds links: a link to a file inside the folder is taken, a link to a file
# outside it and a link to a folder are passed over. The links are Unix
# symbolic links, which Wine shows as reparse points (the C++ library of the
# Windows build reports no links at all).
#
# Usage: pack_links_test.sh WINE_ENV STATE_DIR KESTREL_PACK_EXE
set -euo pipefail
env="${1:?usage}"; state="${2:?usage}"; pack="${3:?usage}"
drive="$state/prefix/drive_c"
work="$(mktemp -d "$drive/pack-links-XXXXXX")"
trap 'rm -rf "$work"' EXIT
name="$(basename "$work")"
mkdir -p "$work/show" "$work/outside/deeper"
# A 2 x 2 24-bit bitmap.
bmp() {
    printf 'BM\106\0\0\0\0\0\0\0\066\0\0\0\050\0\0\0\002\0\0\0\002\0\0\0\001\0\030\0'
    printf '\0\0\0\0\020\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0'
    printf '\377\0\0\0\377\0\0\0\0\0\377\0\0\377\0\0'
}
bmp >"$work/show/a.bmp"
bmp >"$work/outside/elsewhere.bmp"
bmp >"$work/outside/deeper/far.bmp"
ln -s "$work/outside/elsewhere.bmp" "$work/show/link-out.bmp"
ln -s "$work/outside" "$work/show/link-dir"
ln -s "$work/show/a.bmp" "$work/show/link-in.bmp"

status=0
"$env" run "$state" "$pack" build --quick "C:\\$name\\show" --title Links --publisher Me \
    -o "C:\\$name\\links.ibx" >"$work/out.txt" 2>&1 || status=$?
out="$(tr -d '\r' <"$work/out.txt")"
fail() {
    echo "pack_links_test: $1" >&2
    echo "--- kestrel-pack.exe said (exit code $status):" >&2
    echo "$out" >&2
    exit 1
}
[ "$status" -eq 0 ] || fail "the build failed"
for line in \
    "passed over link-dir: a link to a folder (links are not followed)" \
    "passed over link-out.bmp: a link to a file outside the folder" \
    "2 pictures packed, 2 files passed over: 2 links"; do
    grep -qxF "$line" <<<"$out" || fail "missing: $line"
done
! grep -q "elsewhere\|far" <<<"$out" || fail "a file outside the folder was looked at"
echo "pack_links_test: links passed over as on Linux"
