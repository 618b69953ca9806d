#!/usr/bin/env bash
# Draws the application icon (a navy tile with the brand "K") and writes every
# size the package carries, the macOS .icns container and the raw 32×32 RGBA
# window icon built into the executable. Needs ImageMagick and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
font="boot/fonts/Montserrat-Black.ttf"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -size 1024x1024 xc:none -fill '#000b1c' -draw 'roundrectangle 40,40 984,984 200,200' \
  \( -size 1024x1024 radial-gradient:'rgba(0,92,226,0.55)-rgba(0,11,28,0)' \) -compose over -composite \
  -font "$font" -pointsize 640 -fill '#005ce2' -gravity center -annotate +0+20 'K' \
  "$work/icon-1024.png"
for size in 16 32 64 128 256 512 1024; do
  convert "$work/icon-1024.png" -resize ${size}x${size} -strip PNG32:"$work/icon-$size.png"
done
cp "$work/icon-32.png" icons/32x32.png
cp "$work/icon-128.png" icons/128x128.png
cp "$work/icon-256.png" icons/128x128@2x.png
cp "$work/icon-512.png" icons/icon.png
convert icons/32x32.png -depth 8 RGBA:icons/window-icon-32.rgba

python3 - "$work" icons/icon.icns <<'PY'
import struct, sys
work, out = sys.argv[1], sys.argv[2]
entries = [(b"icp4", 16), (b"icp5", 32), (b"icp6", 64), (b"ic07", 128), (b"ic08", 256),
           (b"ic09", 512), (b"ic10", 1024), (b"ic11", 32), (b"ic12", 64), (b"ic13", 256),
           (b"ic14", 512)]
body = b""
for kind, size in entries:
    data = open(f"{work}/icon-{size}.png", "rb").read()
    body += kind + struct.pack(">I", len(data) + 8) + data
open(out, "wb").write(b"icns" + struct.pack(">I", len(body) + 8) + body)
PY
ls -l icons
