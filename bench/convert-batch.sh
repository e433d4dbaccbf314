#!/usr/bin/env bash
# The batch converter and the conversions it runs, side by side with their peers (hyperfine medians;
# the machine is shared, so compare ratios within a job):
#  1. 200 photo-sized JPEGs (2048 x 1536) to WebP at quality 80: the converter's run with Jobs 1 and 2
#     (bench_convert_batch: the window's BatchRunner without the window), a shell loop of
#     "Brivel -convert", a shell loop of vips, and "mogrify -format webp".
#  2. One 24-megapixel JPEG to PNG with two threads, and with one (taskset -c 0).
#  3. Peak memory (maximum resident set, /usr/bin/time) of a 24-megapixel JPEG to WebP, beside cwebp.
#  4. Two hostile JPEGs (two frame headers; thousands of progressive scans) converted to PNG, beside
#     one full decode of the second by djpeg.
#   bench/convert-batch.sh [build folder with -DBRIVEL_BENCH=ON and widgets] [rounds]   (defaults: build, 3)
# Every command of a job runs once per round, the rounds one after another (PNG: three times as many).
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-3}
brivel=$build/bin/Brivel
batch=$build/bench/bench_convert_batch
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A photo-like picture (fractal plasma with fine noise), cut into 200 overlapping photos.
/usr/bin/convert -size 1500x1000 -seed 7 plasma:fractal -resize 6000x4000! -attenuate 0.4 +noise Gaussian \
    -sampling-factor 2x2 -quality 90 photo.jpg
/usr/bin/convert photo.jpg big.ppm
mkdir in
for i in $(seq 0 199); do
    x=$(( (i * 397) % (6000 - 2048) )); y=$(( (i * 211) % (4000 - 1536) ))
    /usr/bin/convert big.ppm -crop "2048x1536+$x+$y" +repage -sampling-factor 2x2 -quality 90 "in/p$(printf %03d "$i").jpg"
done
rm big.ppm

# Each command runs once per round, in turn, so that all of them meet the same mix of load on a shared
# machine; hyperfine times every single run and the medians over the rounds are compared.
rounds() {
    local name=$1 count=$2
    shift 2
    for round in $(seq 1 "$count"); do
        hyperfine --runs 1 --export-json "$name-$round.json" "$@" > /dev/null
    done
}

echo "load before the batch job: $(cut -d' ' -f1-3 /proc/loadavg)"
rounds batch "$runs" --prepare 'rm -f in/*.webp' \
    -n "BrivelConvert Jobs=1" "$batch $brivel 1 80 in/*.jpg" \
    -n "BrivelConvert Jobs=2" "$batch $brivel 2 80 in/*.jpg" \
    -n "shell loop of Brivel -convert" "for f in in/*.jpg; do $brivel -convert \"\$f\" \"\${f%.jpg}.webp\" -quality 80 -overwrite; done" \
    -n "shell loop of vips copy" "for f in in/*.jpg; do vips copy \"\$f\" \"\${f%.jpg}.webp[Q=80]\"; done" \
    -n "mogrify -format webp" "mogrify -format webp -quality 80 in/*.jpg"

echo "load after the batch job: $(cut -d' ' -f1-3 /proc/loadavg)"
rounds png $((runs * 3)) \
    -n "two threads" "$brivel -convert photo.jpg two.png -overwrite" \
    -n "one thread (taskset -c 0)" "taskset -c 0 $brivel -convert photo.jpg one.png -overwrite"
pngcheck -q two.png one.png
cmp <(/usr/bin/convert two.png ppm:-) <(/usr/bin/convert one.png ppm:-) || echo "MISMATCH: one.png and two.png"

peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
: > memory.txt
for i in 1 2 3 4 5; do
    echo "brivel $(peak "$brivel" -convert photo.jpg brivel.webp -quality 80 -overwrite)" >> memory.txt
    echo "cwebp $(peak cwebp -quiet -q 80 photo.jpg -o cwebp.webp)" >> memory.txt
done
cmp brivel.webp cwebp.webp && echo "brivel.webp and cwebp.webp are identical"

# Hostile JPEGs made from a small progressive one: its frame header twice, and its last scan repeated.
/usr/bin/convert -size 1024x768 -seed 3 plasma:fractal -interlace JPEG small.jpg
python3 - small.jpg <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
sof = data.find(b'\xff\xc2')
length = int.from_bytes(data[sof + 2:sof + 4], 'big')
open('twosof.jpg', 'wb').write(data[:sof + 2 + length] + data[sof:sof + 2 + length] + data[sof + 2 + length:])
# The smallest scan of the file, repeated: a file of a few megabytes that asks for 5000 passes.
starts = [i for i in range(len(data) - 1) if data[i:i + 2] == b'\xff\xda']
end = data.rfind(b'\xff\xd9')
bounds = list(zip(starts, starts[1:] + [end]))
first, last = min(bounds, key=lambda b: b[1] - b[0])
open('scans.jpg', 'wb').write(data[:end] + data[first:last] * 5000 + b'\xff\xd9')
PY
# djpeg decodes every scan (it has no limit): what each decoder of the old fallback chain spent.
rounds hostile "$runs" -i \
    -n "two frame headers" "$brivel -convert twosof.jpg out1.png -overwrite" \
    -n "5000 repeated scans" "$brivel -convert scans.jpg out2.png -overwrite" \
    -n "djpeg of the 5000 scans" "djpeg -outfile /dev/null scans.jpg"

python3 - memory.txt <<'PY'
import glob, json, statistics, sys
def table(name, peer_index):
    rounds = sorted(glob.glob(f"{name}-*.json"))
    commands, times, users = [], {}, {}
    for path in rounds:
        for r in json.load(open(path))["results"]:
            if r["command"] not in times:
                commands.append(r["command"])
            times.setdefault(r["command"], []).extend(r["times"])
            users.setdefault(r["command"], []).append(r["user"])
    peer = statistics.median(times[commands[peer_index]])
    print(f"\n{name}: medians of {len(rounds)} interleaved rounds, ratio to {commands[peer_index]}")
    print("| Command | wall (median) | user CPU (median) | ratio |")
    print("|---|---|---|---|")
    for command in commands:
        wall = statistics.median(times[command])
        print(f"| {command} | {wall:.2f} s | {statistics.median(users[command]):.2f} s | {wall / peer:.2f}x |")
table("batch", 0)
table("png", 1)
table("hostile", 0)
peaks = {}
for line in open(sys.argv[1]):
    name, kb = line.split()
    peaks.setdefault(name, []).append(int(kb))
b, c = statistics.median(peaks["brivel"]), statistics.median(peaks["cwebp"])
print(f"\npeak memory (median of 5): Brivel -convert {b / 1024:.0f} MiB, cwebp {c / 1024:.0f} MiB, ratio {b / c:.2f}")
PY
