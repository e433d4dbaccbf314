#!/usr/bin/env bash
# Side-by-side timings of the lossless JPEG work against the peer tools, with hyperfine:
#  1. "Brivel -autorotate" on a 24-megapixel JPEG with orientation 6, rewritten in place (flushed to
#     disk, times and permissions kept), against "jpegtran -rotate 90 -trim -copy all" on the same file.
#     The same again on the photo with four stray bytes between two segments, a harmless warning many
#     camera files raise, which makes the rotation examine the scan once more before replacing the file.
#  2. Listing the main EXIF tags of 1,000 JPEG files: bench_exif_list against exiv2 printing the same
#     tags of the same files.
# Usage: bench/lossless-jpeg.sh BUILD_DIR [BENCH_BUILD_DIR]
#        BUILD_DIR holds bin/Brivel; BENCH_BUILD_DIR (default BUILD_DIR, configured with
#        -DBRIVEL_BENCH=ON) holds bench/bench_exif_list. Run under flock /tmp/brivel-heavy.lock.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
benchbuild=$(cd "${2:-$1}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/brivel-bench-lossless.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A 6000 x 4000 photo-like picture (noise over a gradient compresses like a photo), 4:2:0, quality 90.
/usr/bin/convert -size 6000x4000 gradient:navy-orange -attenuate 0.4 +noise Gaussian \
    -sampling-factor 2x2 -quality 90 "$work/photo.jpg"
exiftool -q -overwrite_original -ExifByteOrder=II -Orientation#=6 -Make=Brand -Model=Bench "$work/photo.jpg"
ls -l "$work/photo.jpg"

hyperfine --warmup 2 --runs 10 --export-markdown "$work/rotate.md" --export-json "$work/rotate.json" \
    --prepare "cp $work/photo.jpg $work/a.jpg" \
    "$build/bin/Brivel -autorotate $work/a.jpg" \
    "jpegtran -rotate 90 -trim -copy all -outfile $work/b.jpg $work/a.jpg"
cat "$work/rotate.md"

# Four stray bytes after the second segment (JFIF, then EXIF, so the orientation is still read), as
# some cameras leave before the quantisation tables: libjpeg warns "extraneous bytes before marker".
segment_end() { echo $(($1 + 2 + $(od -An -tu1 -j$(($1 + 2)) -N2 "$work/photo.jpg" | awk '{print $1 * 256 + $2}'))); }
end=$(segment_end "$(segment_end 2)")
{ head -c "$end" "$work/photo.jpg"; printf '\x12\x34\x00\x56'; tail -c +$((end + 1)) "$work/photo.jpg"; } > "$work/stray.jpg"
# jpegtran ends with status 2 after a warning, its result written all the same.
hyperfine --warmup 2 --runs 10 -i --export-markdown "$work/stray.md" --export-json "$work/stray.json" \
    --prepare "cp $work/stray.jpg $work/a.jpg" \
    "$build/bin/Brivel -autorotate $work/a.jpg" \
    "jpegtran -rotate 90 -trim -copy all -outfile $work/b.jpg $work/a.jpg"
cat "$work/stray.md"
for run in rotate stray; do
  jq -r '.results[] | "\(.command | split(" ")[0]): median \(.median * 1000 | floor) ms, user \(.user * 1000 | floor) ms"' \
      "$work/$run.json" 2>/dev/null || true
done

mkdir "$work/many"
/usr/bin/convert -size 640x480 gradient:red-blue -quality 85 "$work/small.jpg"
exiftool -q -overwrite_original -Make=Brand -Model=Lister -DateTimeOriginal="2024:01:02 03:04:05" \
    -Orientation#=6 -ExposureTime=1/250 -FNumber=4 -ISO=200 -FocalLength=35 \
    -GPSLatitude=51.5 -GPSLatitudeRef=N -GPSLongitude=0.12 -GPSLongitudeRef=W "$work/small.jpg"
for i in $(seq 1 1000); do cp "$work/small.jpg" "$work/many/f$i.jpg"; done
tags=(-K Exif.Image.Make -K Exif.Image.Model -K Exif.Photo.DateTimeOriginal -K Exif.Image.Orientation
      -K Exif.Photo.ExposureTime -K Exif.Photo.FNumber -K Exif.Photo.ISOSpeedRatings -K Exif.Photo.FocalLength
      -K Exif.GPSInfo.GPSLatitudeRef -K Exif.GPSInfo.GPSLatitude -K Exif.GPSInfo.GPSLongitudeRef
      -K Exif.GPSInfo.GPSLongitude)
hyperfine --warmup 2 --runs 10 --export-markdown "$work/exif.md" \
    "$benchbuild/bench/bench_exif_list $work/many/*.jpg > /dev/null" \
    "exiv2 -q -Pkv ${tags[*]} $work/many/*.jpg > /dev/null"
cat "$work/exif.md"
