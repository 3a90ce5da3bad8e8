#!/usr/bin/env bash
# Renders the PNG icons (needs Debian's imagemagick): 16 px from its hand-drawn
# pixels in 16.xpm, the larger sizes from the SVG. The PNGs are kept in the
# repository, so the build does not need this. Every size is opaque 24-bit
# colour.
set -euo pipefail
cd "$(dirname "$0")"
/usr/bin/convert 16.xpm -alpha off -type TrueColor PNG24:16.png
for size in 32 48 64 128 256; do
    /usr/bin/convert -background '#2f7de1' -density $((96 * size / 16)) org.morvane.Morvane.svg \
        -resize "${size}x${size}" -flatten -alpha off -type TrueColor "PNG24:$size.png"
done
