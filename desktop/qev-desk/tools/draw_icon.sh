#!/usr/bin/env bash
# Draws the application icon's source image, icons/icon-source.png (1024×1024:
# a navy tile with the brand "K"). tools/make_icons.sh makes every size from
# it. Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
convert -size 1024x1024 xc:none -fill '#000b1c' -draw 'roundrectangle 40,40 984,984 200,200' \
  \( -size 1024x1024 radial-gradient:'rgba(0,92,226,0.55)-rgba(0,11,28,0)' \) -compose over -composite \
  -font boot/fonts/Montserrat-Black.ttf -pointsize 640 -fill '#005ce2' -gravity center -annotate +0+20 'K' \
  -strip -define png:exclude-chunks=date,time PNG32:icons/icon-source.png
