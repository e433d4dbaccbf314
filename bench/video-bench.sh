#!/usr/bin/env bash
# The video module beside ffmpeg on one 1080p H.264 file (ffmpeg's moving test pattern with a little
# noise, 10 seconds at 30 frames per second, about 8 Mbit/s), in one hyperfine run: the module decoding and converting every
# frame to BGRA, ffmpeg decoding to its null output with two threads, and ffmpeg converting to BGRA on
# the way. Then the per-frame times of the module and of the viewer's video source.
#   bench/video-bench.sh [build folder] [runs]      (defaults: build-bench, 7)
set -euo pipefail
build=${1:-build-bench}
runs=${2:-7}
bench=$(realpath "$build/bench/bench_video")
module=$(realpath "$build/bin/FFmpegDLL.so")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

ffmpeg -v error -nostdin -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=10" -vf "noise=alls=2:allf=t" \
    -c:v libx264 -preset veryfast -crf 23 -pix_fmt yuv420p clip.mp4
ls -l clip.mp4

hyperfine --warmup 1 --runs "$runs" --export-json video.json \
    -n "module (decode + BGRA)" "$bench $module clip.mp4" \
    -n "ffmpeg -threads 2 -f null" "ffmpeg -v error -nostdin -threads 2 -i clip.mp4 -f null -" \
    -n "ffmpeg -threads 2 -pix_fmt bgra -f null" "ffmpeg -v error -nostdin -threads 2 -i clip.mp4 -pix_fmt bgra -f null -"

# Medians of the wall times and means of the user CPU times, each against ffmpeg's null output.
python3 - <<'PY'
import json, statistics
results = json.load(open("video.json"))["results"]
peer = results[1]
for r in results:
    print(f'{r["command"]}: median {r["median"]:.3f} s ({r["median"] / peer["median"]:.2f}x), '
          f'user CPU {r["user"]:.3f} s ({r["user"] / peer["user"]:.2f}x)')
PY

for i in 1 2 3; do "$bench" "$module" clip.mp4; done
for i in 1 2 3; do "$bench" "$module" clip.mp4 source; done
