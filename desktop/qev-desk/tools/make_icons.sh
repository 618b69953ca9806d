#!/usr/bin/env bash
# Makes every icon the package carries from one source image: the PNG sizes,
# the macOS .icns container (16 to 512 points at 1x and 2x, so 16 to 1024
# pixels) and the raw 32×32 RGBA window icon built into the executable. The
# source must be a 1024×1024 PNG; the outputs are made aside and moved in only
# when all are done. Needs ImageMagick and python3.
#
#   tools/make_icons.sh [SOURCE.png [OUTPUT_FOLDER]]
#   (defaults: icons/icon-source.png and icons/ of the project)
set -euo pipefail
project="$(cd "$(dirname "$0")/.." && pwd)"
source="${1:-$project/icons/icon-source.png}"
out="${2:-$project/icons}"

fail() {
  printf 'make_icons: %s\n' "$*" >&2
  exit 1
}
[ -f "$source" ] || fail "the source image $source is missing."
found="$(identify -format '%m %wx%h\n' "$source" 2> /dev/null | head -n 1)" ||
  fail "$source is not an image."
[ "$found" = "PNG 1024x1024" ] || fail "$source must be a 1024×1024 PNG, not ${found:-unreadable}."
[ -d "$out" ] || fail "the output folder $out does not exist."

work="$(mktemp -d "$out/.icons.XXXXXX")"
trap 'rm -rf -- "$work"' EXIT
for size in 16 32 64 128 256 512 1024; do
  convert "$source" -resize "${size}x${size}" -strip -define png:exclude-chunks=date,time \
    "PNG32:$work/icon-$size.png"
done
cp "$work/icon-32.png" "$work/32x32.png"
cp "$work/icon-128.png" "$work/128x128.png"
cp "$work/icon-256.png" "$work/128x128@2x.png"
cp "$work/icon-512.png" "$work/icon.png"
convert "$work/32x32.png" -depth 8 "RGBA:$work/window-icon-32.rgba"

python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
# Each type and the pixel size it holds: 16, 32, 128, 256 and 512 points at 1x
# and 2x, plus the 64-pixel type.
entries = [(b"icp4", 16), (b"icp5", 32), (b"icp6", 64), (b"ic07", 128), (b"ic08", 256),
           (b"ic09", 512), (b"ic10", 1024), (b"ic11", 32), (b"ic12", 64), (b"ic13", 256),
           (b"ic14", 512)]
body = b""
for kind, size in entries:
    data = open(f"{work}/icon-{size}.png", "rb").read()
    body += kind + struct.pack(">I", len(data) + 8) + data
open(f"{work}/icon.icns", "wb").write(b"icns" + struct.pack(">I", len(body) + 8) + body)
PY
for file in 32x32.png 128x128.png 128x128@2x.png icon.icns icon.png window-icon-32.rgba; do
  mv -f -- "$work/$file" "$out/$file"
done
