#!/usr/bin/env bash
# The video module beside ffmpeg on one 1080p H.264 file (ffmpeg's moving test pattern with noise,
# 10 seconds at 30 frames per second), in one hyperfine run: the module decoding and converting every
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

ffmpeg -v error -nostdin -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=10" -vf "noise=alls=12:allf=t" \
    -c:v libx264 -preset veryfast -crf 23 -pix_fmt yuv420p clip.mp4
ls -l clip.mp4

hyperfine --warmup 1 --runs "$runs" --export-json video.json \
    -n "module (decode + BGRA)" "$bench $module clip.mp4" \
    -n "ffmpeg -threads 2 -f null" "ffmpeg -v error -nostdin -threads 2 -i clip.mp4 -f null -" \
    -n "ffmpeg -threads 2 -pix_fmt bgra -f null" "ffmpeg -v error -nostdin -threads 2 -i clip.mp4 -pix_fmt bgra -f null -"

for i in 1 2 3; do "$bench" "$module" clip.mp4; done
for i in 1 2 3; do "$bench" "$module" clip.mp4 source; done
