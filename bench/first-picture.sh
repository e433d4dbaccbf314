#!/usr/bin/env bash
# Start of the process to the picture at the centre of the screen, Brivel against feh (the fastest
# peer), on one 24-megapixel JPEG under Xvfb, interleaved round by round. Prints each viewer's median
# time and median peak resident memory of its main process at that moment, and the ratio to feh.
#   bench/first-picture.sh [build folder] [rounds]      (defaults: build, 7)
# Needs bench_first_picture (configure with -DBRIVEL_BENCH=ON); installs feh when it is missing.
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-7}
brivel="$build/bin/Brivel"
probe="$build/bench/bench_first_picture"
[ -x "$probe" ] || { echo "build bench_first_picture first (-DBRIVEL_BENCH=ON)" >&2; exit 2; }
command -v feh >/dev/null || apt-get install -y --no-install-recommends feh >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A photo-like picture tinted purple all over, so that the centre of the screen has its colour whether
# a viewer fits it or shows it at 100 % from its corner; a camera-style JPEG (4:2:0, q 90).
/usr/bin/convert -size 1500x1000 -seed 7 plasma:fractal -resize 6000x4000! -attenuate 0.4 +noise Gaussian \
    -fill '#8020a0' -colorize 80% -sampling-factor 2x2 -quality 90 "$work/photo.jpg"

# Settings of a first start, kept apart from the user's.
export XDG_CONFIG_HOME="$work/config"
# The rounds run inside the X server's session; each appends "name milliseconds kilobytes".
cat >"$work/rounds.sh" <<'ROUNDS'
probe=$1 brivel=$2 work=$3 rounds=$4
run_round() {
    local name=$1; shift
    local result
    if result=$("$probe" 8020a0 40 20000 -- "$@" 2>/dev/null); then
        echo "$name $result" >>"$work/results"
    else
        echo "$name failed" >&2
    fi
}
for round in $(seq "$rounds"); do
    run_round Brivel "$brivel" "$work/photo.jpg"
    run_round feh feh --fullscreen --auto-zoom "$work/photo.jpg"
done
ROUNDS
xvfb-run -a -s "-screen 0 1920x1080x24" bash "$work/rounds.sh" "$probe" "$brivel" "$work" "$rounds"

python3 - "$work/results" <<'PY'
import statistics, sys
times, memory = {}, {}
for line in open(sys.argv[1]):
    name, ms, kb = line.split()
    times.setdefault(name, []).append(float(ms))
    memory.setdefault(name, []).append(int(kb) / 1024)
feh = statistics.median(times["feh"]) if "feh" in times else None
for name in times:
    median = statistics.median(times[name])
    ratio = f"{median / feh:.2f}x feh" if feh else ""
    print(f"{name:8} {median:7.0f} ms  {statistics.median(memory[name]):5.0f} MB  {ratio}  ({len(times[name])} rounds)")
PY
