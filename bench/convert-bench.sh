#!/usr/bin/env bash
# "Brivel -convert" side by side with its peers on one 24-megapixel photo-like JPEG, in one hyperfine
# run per job: JPEG to WebP at quality 75 (cwebp, vips) and JPEG to PNG (vips, ImageMagick).
#   bench/convert-bench.sh [build folder]      (default: build)
set -euo pipefail
build=${1:-build}
brivel=$(realpath "$build/bin/Brivel")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A photo-like picture: fractal plasma scaled up, with fine noise, as a camera-style JPEG (4:2:0, q 90).
/usr/bin/convert -size 1500x1000 -seed 7 plasma:fractal -resize 6000x4000! -attenuate 0.4 +noise Gaussian \
    -sampling-factor 2x2 -quality 90 photo.jpg
identify photo.jpg

# Each program writes its own output; the WebP outputs are checked for size equality afterwards.
hyperfine --warmup 1 --runs 7 --export-markdown webp.md \
    -n "Brivel -convert" "$brivel -convert photo.jpg brivel.webp -quality 75 -overwrite" \
    -n "cwebp -q 75" "cwebp -quiet -q 75 photo.jpg -o cwebp.webp" \
    -n "vips copy [Q=75]" "vips copy photo.jpg vips.webp[Q=75]"

hyperfine --warmup 1 --runs 5 --export-markdown png.md \
    -n "Brivel -convert" "$brivel -convert photo.jpg brivel.png -overwrite" \
    -n "vips copy" "vips copy photo.jpg vips.png" \
    -n "ImageMagick convert" "/usr/bin/convert photo.jpg magick.png"

ls -l brivel.webp cwebp.webp vips.webp brivel.png vips.png magick.png
cat webp.md png.md
