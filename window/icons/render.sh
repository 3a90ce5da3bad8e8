#!/usr/bin/env bash
# Renders the PNG icons from the SVG (needs Debian's imagemagick). The PNGs
# are kept in the repository, so the build does not need this. Every size is
# opaque 24-bit colour.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
    /usr/bin/convert -background '#2f7de1' -density $((96 * size / 16)) org.morvane.Morvane.svg \
        -resize "${size}x${size}" -flatten -alpha off -type TrueColor "PNG24:$size.png"
done
