#!/usr/bin/env bash
# "Brivel -convert" side by side with its peers on one 24-megapixel photo-like JPEG, in one hyperfine
# run per job: JPEG to WebP at quality 75 (cwebp, vips, ImageMagick) and JPEG to PNG (vips, ImageMagick). Prints the
# median wall times, the mean user CPU times, the ratio of each median to the job's first peer, and the output sizes.
#   bench/convert-bench.sh [build folder] [runs]      (defaults: build, 9)
set -euo pipefail
build=${1:-build}
runs=${2:-9}
brivel=$(realpath "$build/bin/Brivel")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A photo-like picture: fractal plasma scaled up, with fine noise, as a camera-style JPEG (4:2:0, q 90).
/usr/bin/convert -size 1500x1000 -seed 7 plasma:fractal -resize 6000x4000! -attenuate 0.4 +noise Gaussian \
    -sampling-factor 2x2 -quality 90 photo.jpg
identify photo.jpg

hyperfine --warmup 1 --runs "$runs" --export-json webp.json \
    -n "Brivel -convert" "$brivel -convert photo.jpg brivel.webp -quality 75 -overwrite" \
    -n "cwebp -q 75" "cwebp -quiet -q 75 photo.jpg -o cwebp.webp" \
    -n "vips copy [Q=75]" "vips copy photo.jpg vips.webp[Q=75]" \
    -n "ImageMagick convert -quality 75" "/usr/bin/convert photo.jpg -quality 75 magick.webp"

hyperfine --warmup 1 --runs "$runs" --export-json png.json \
    -n "Brivel -convert" "$brivel -convert photo.jpg brivel.png -overwrite" \
    -n "vips copy" "vips copy photo.jpg vips.png" \
    -n "ImageMagick convert" "/usr/bin/convert photo.jpg magick.png"

# Every output must hold the same picture as the JPEG decoded by libjpeg (PNG: exactly).
djpeg -ppm photo.jpg > photo.ppm
for png in brivel.png vips.png magick.png; do
    /usr/bin/convert "$png" ppm:- | cmp -s - <(/usr/bin/convert photo.ppm ppm:-) || echo "MISMATCH: $png"
done

python3 - webp.json brivel.webp cwebp.webp vips.webp magick.webp png.json brivel.png vips.png magick.png <<'PY'
import json, os, statistics, sys
args = sys.argv[1:]
for start, count in ((0, 4), (5, 3)):
    results = json.load(open(args[start]))["results"]
    outputs = args[start + 1:start + 1 + count]
    peer = statistics.median(results[1]["times"])
    print(f"\n{args[start]}: median of {len(results[0]['times'])} runs")
    print("| Command | wall (median) | user CPU (mean) | ratio to %s | output |" % results[1]["command"])
    print("|---|---|---|---|---|")
    for result, output in zip(results, outputs):
        wall = statistics.median(result["times"])
        user = result["user"]  # hyperfine keeps only the mean of the CPU times
        size = os.path.getsize(output) / 1e6
        print(f"| {result['command']} | {wall:.2f} s | {user:.2f} s | {wall / peer:.2f}x | {size:.1f} MB |")
PY
