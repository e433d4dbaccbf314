#!/usr/bin/env bash
# Resampling a 24-megapixel image (6000 x 4000, 4 channels) side by side: our ResampleImage and
# ScaleForDisplay (Google Benchmark, bench_edit) against `vips resize --kernel lanczos3` and ImageMagick
# `-filter Lanczos -resize`, on the same pixels, in one run. Each peer reads its own fastest native
# format; its reading cost is measured alone (vips avg reads every pixel; ImageMagick reads into null:),
# so "resize alone" = resize run - read run. ImageMagick writes its result to null:; vips writes its
# (smaller) result to a .v file, which stays in its figure.
#
# Usage: bench/edit_vs_peers.sh [build-bench]   (configure with -DBRIVEL_BENCH=ON first)
# Heavy: run it under the shared lock, e.g. flock /tmp/brivel-heavy.lock bench/edit_vs_peers.sh
set -euo pipefail

build="${1:-build-bench}"
bench="$(realpath -m "$build/bench/bench_edit")"
[ -x "$bench" ] || { echo "build $bench first (cmake -DBRIVEL_BENCH=ON)" >&2; exit 1; }
command -v vips >/dev/null || { echo "vips is missing (libvips-tools)" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is missing" >&2; exit 1; }
IM=/usr/bin/convert

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# A photo-like test image: three bands of smooth noise (Gaussian noise blurred a little) and opaque alpha.
for seed in 1 2 3; do
  vips gaussnoise "n$seed.v" 6000 4000 --mean 128 --sigma 50 --seed "$seed"
  vips gaussblur "n$seed.v" "b$seed.v" 1.5
  vips cast "b$seed.v" "c$seed.v" uchar
done
vips bandjoin "c3.v c2.v c1.v" rgb.v            # stored blue, green, red
vips bandjoin_const rgb.v image.v 255
vips rawsave image.v image.raw                  # our layout: B G R A bytes, rows top-down
vips pngsave image.v image.png --compression 0
"$IM" image.png image.mpc                        # ImageMagick's memory-mapped native format
rm -f n?.v b?.v c?.v rgb.v image.png

echo "== peers (hyperfine, 2 warm-ups, 7 runs) =="
hyperfine --warmup 2 --runs 7 --export-markdown peers.md --export-json peers.json \
  -n "vips read" "vips avg image.v" \
  -n "vips resize 0.5 lanczos3" "vips resize image.v out.v 0.5 --kernel lanczos3" \
  -n "vips resize 1920 wide lanczos3" "vips resize image.v out.v 0.32 --kernel lanczos3" \
  -n "magick read" "$IM image.mpc null:" \
  -n "magick Lanczos 50%" "$IM image.mpc -filter Lanczos -resize 50% null:" \
  -n "magick Lanczos 1920 wide" "$IM image.mpc -filter Lanczos -resize 1920x null:"
cat peers.md
python3 -c "import json; [print(\"median\", r[\"command\"], round(r[\"median\"]*1000), \"ms\") for r in json.load(open(\"peers.json\"))[\"results\"]]"

echo "== Brivel (Google Benchmark, same pixels) =="
BRIVEL_BENCH_IMAGE="$work/image.raw" "$bench" --benchmark_repetitions=7 \
  --benchmark_report_aggregates_only=true 2>&1 | grep -E "median|Run on|Load"
