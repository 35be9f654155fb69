#!/bin/sh
# Renders the raster icons of the hicolor theme that are kept beside their sources. Run it after
# changing resources/app/ozmel.png or one of the SVG drawings here; needs ImageMagick and rsvg-convert
# (librsvg2-bin).
set -eu
cd "$(dirname "$0")"
app=../../resources/app/ozmel.png

# The program's icon: its own 64-pixel picture is installed as it is; the smaller sizes are made
# from it, the larger ones from the drawing, since enlarging the picture would blur it.
for size in 16 22 24 32 48; do
    mkdir -p "$size"
    convert "$app" -filter Lanczos -resize "${size}x${size}" "PNG32:$size/ozmel.png"
done
for size in 128 256; do
    mkdir -p "$size"
    rsvg-convert -w "$size" -h "$size" ozmel.svg -o "$size/ozmel.png"
done

for type in application-x-ozmel-test application-x-ozmel-result; do
    for size in 16 22 24 32 48 64 128 256; do
        rsvg-convert -w "$size" -h "$size" "$type.svg" -o "$size/$type.png"
    done
done
