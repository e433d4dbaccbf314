#!/usr/bin/env bash
# "Brivel -thumbnail 256" of a 24-megapixel JPEG beside vipsthumbnail and ImageMagick's
# "convert -thumbnail", with hyperfine. Each writes a PNG of at most 256 px; djpeg at 1/8 scale is the
# floor (the entropy decode of the whole file, which no scaled decode avoids). The photo-like test image
# is made with vips (smooth noise with detail, JPEG quality 90, 4:2:0). Prints medians (wall) and the
# mean user CPU time.
#
#   bench/thumbnail-bench.sh [BUILD_DIR]     (default: build; needs its bin/Brivel)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
viewer="$(cd "${1:-$here/build}" && pwd)/bin/Brivel"
work=$(mktemp -d "${TMPDIR:-/tmp}/brivel-thumbnail-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# 6000 x 4000: a fractal noise field blurred to photo-like smoothness, with a sharper detail layer.
vips gaussnoise "$work/noise.v" 6000 4000 --sigma 60 --mean 128
vips gaussblur "$work/noise.v" "$work/smooth.v" 6
vips bandjoin "$work/smooth.v $work/smooth.v $work/noise.v" "$work/rgb.v"
vips colourspace "$work/rgb.v" "$work/srgb.v" srgb
vips copy "$work/srgb.v" "$work/photo.jpg[Q=90]"
rm -f "$work"/*.v
echo "test image: $(identify -format '%wx%h, %b' "$work/photo.jpg")"
cat "$work/photo.jpg" > /dev/null

hyperfine --style basic -N --warmup 3 --runs 25 --export-json "$work/thumb.json" \
  -n "Brivel -thumbnail 256" "env -u DISPLAY $viewer -thumbnail 256 $work/photo.jpg $work/brivel.png" \
  -n "vipsthumbnail -s 256" "vipsthumbnail $work/photo.jpg -s 256 -o $work/vips.png" \
  -n "convert -thumbnail 256x256" "/usr/bin/convert $work/photo.jpg -thumbnail 256x256 $work/magick.png" \
  -n "djpeg -scale 1/8 (floor)" "djpeg -scale 1/8 -outfile /dev/null $work/photo.jpg" > /dev/null
for png in brivel vips magick; do echo "$png: $(identify -format '%wx%h' "$work/$png.png")"; done
python3 - "$work/thumb.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
ours = results[0]["median"]
for r in results:
    print(f'{r["command"]:28s} median {r["median"]*1000:7.1f} ms  user {r["user"]*1000:6.1f} ms  '
          f'x{r["median"]/ours:4.2f} of Brivel')
PY
