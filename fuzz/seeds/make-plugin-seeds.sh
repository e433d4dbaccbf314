#!/usr/bin/env bash
# Writes the seeds of the image plug-ins' fuzz corpora with the formats' own encoders (Debian:
# libheif-examples, libjxl-tools, libavif-bin, imagemagick for the source pictures, libtiff-dev for the
# DNG writer). The seeds are committed; this is how they were made, to redo or extend them.
#   bash fuzz/seeds/make-plugin-seeds.sh            (writes into fuzz/corpus/fuzz_plugin_*)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
corpus=$here/../corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Small source pictures: colour, an odd size, grey, 16-bit, a varying alpha.
convert -size 24x16 gradient:red-blue -swirl 90 rgb.png
convert -size 17x9 gradient:green-yellow odd.png
convert -size 16x12 gradient:white-black -colorspace Gray grey.png
convert -size 16x16 gradient:red-blue -depth 16 deep.png
convert -size 20x20 radial-gradient:white-black -alpha set -channel A -evaluate set 50% +channel alpha.png

heif=$corpus/fuzz_plugin_heif
heif-enc -q 30 -o "$heif/odd-size.heic" odd.png
heif-enc -q 40 -p chroma=444 -o "$heif/chroma-444.heic" rgb.png
heif-enc -q 40 -b 10 -o "$heif/ten-bit.heic" deep.png
heif-enc -q 30 -t 8 -o "$heif/thumbnail.heic" rgb.png
heif-enc -q 30 -o "$heif/two-images.heic" rgb.png odd.png
heif-enc -q 30 -o "$heif/grey.heic" grey.png

jxl=$corpus/fuzz_plugin_jxl
cjxl odd.png "$jxl/odd-size.jxl" -d 2
cjxl alpha.png "$jxl/alpha-lossy.jxl" -d 1.5
cjxl deep.png "$jxl/sixteen-lossless.jxl" -d 0
cjxl grey.png "$jxl/grey.jxl" -d 0 -e 3
cjxl rgb.png "$jxl/progressive.jxl" -d 1 -p

avif=$corpus/fuzz_plugin_avif
avifenc -s 10 -d 8 --min 30 --max 40 odd.png "$avif/odd-size.avif"
avifenc -s 10 -d 8 -y 420 --min 30 --max 40 rgb.png "$avif/chroma-420.avif"
avifenc -s 10 -y 400 grey.png "$avif/grey.avif"
avifenc -s 10 -d 12 deep.png "$avif/twelve-bit.avif"
avifenc -s 10 -l alpha.png "$avif/lossless-alpha.avif"
avifenc -s 10 --irot 1 --imir 0 rgb.png "$avif/rotated-mirrored.avif"

cc -O1 -o dng-seeds "$here/DngSeeds.c" -ltiff
./dng-seeds "$corpus/fuzz_plugin_raw"

# The anymap forms: binary and plain text, a comment, a 16-bit maximum.
ppm=$corpus/fuzz_plugin_ppm pgm=$corpus/fuzz_plugin_pgm
mkdir -p "$ppm" "$pgm"
convert rgb.png -depth 8 "ppm:$ppm/binary.ppm"
convert odd.png -depth 16 "ppm:$ppm/sixteen-bit.ppm"
printf 'P3\n# plain text\n2 2\n255\n255 0 0  0 255 0\n0 0 255  9 9 9\n' >"$ppm/plain.ppm"
convert grey.png -depth 8 "pgm:$pgm/binary.pgm"
convert grey.png -depth 16 "pgm:$pgm/sixteen-bit.pgm"
printf 'P2\n3 2\n# plain text\n15\n0 7 15\n15 7 0\n' >"$pgm/plain.pgm"
