#!/usr/bin/env bash
# Renders the program's icon, resources/app/taktola.svg, to PNGs kept in the repository so
# that building needs no converter: the 256 x 256 one that desktops without SVG icon support
# show (installed), and the 16 to 128 pixel ones that the windows carry (built in, so that
# start-up renders no SVG). Needs rsvg-convert (Debian's librsvg2-bin). Run it after changing
# the SVG; a test compares the built-in ones with it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
svg="$root/resources/app/taktola.svg"
command -v rsvg-convert >/dev/null || { echo "make-icon: rsvg-convert is missing; apt-get install librsvg2-bin" >&2; exit 1; }
for size in 16 32 64 128 256; do
  out="$root/resources/app/taktola-$size.png"
  rsvg-convert --width "$size" --height "$size" --format png --output "$out" "$svg"
  echo "wrote $out"
done
