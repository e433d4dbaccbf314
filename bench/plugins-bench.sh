#!/usr/bin/env bash
# The image plug-ins against their libraries' own command-line decoders, on 12-megapixel files made
# here, one hyperfine comparison per format (medians in bench/README.md); then AVIF in process
# against the avifdec route of the viewer (`Brivel -convert` to BGRA, with and without plug-ins).
#
#   bash bench/plugins-bench.sh BUILD_DIR [RESULT_DIR]
#       BUILD_DIR configured with -DBRIVEL_BENCH=ON, with bench_plugin_load, Brivel and the plug-ins
#       built; the hyperfine JSON of each comparison goes to RESULT_DIR.
set -euo pipefail
build=$(realpath "${1:-build}")
loader="$build/bench/bench_plugin_load"
plugins="$build/bin/plugins"
work=$(mktemp -d /dev/shm/brivel-plugin-bench.XXXXXX)  # tmpfs: outputs cost no disk writes
trap 'rm -rf "$work"' EXIT
runs=(--warmup 2 --runs 10 --style basic)
results=$(realpath "${2:-.}")  # where the JSON of each comparison goes

# Prints the median of each command of a hyperfine JSON export and the ratio to the first.
medians() {
  python3 - "$1" <<'PY'
import json, statistics, sys
rows = json.load(open(sys.argv[1]))["results"]
first = statistics.median(rows[0]["times"])
for row in rows:
    m = statistics.median(row["times"])
    print(f"  median {row['command']:<14} {m:7.3f} s   {m / first:5.2f}x of {rows[0]['command']}")
PY
}
compare() {  # compare NAME hyperfine-arguments...
  local name=$1; shift
  echo "== $name =="
  hyperfine "${runs[@]}" --export-json "$results/$name.json" "$@" >/dev/null
  medians "$results/$name.json"
}

# A 4000 x 3000 photo-like source: smooth fractal colour with fine noise.
/usr/bin/convert -size 4000x3000 -seed 7 plasma:fractal -blur 0x1 -attenuate 0.2 +noise Gaussian \
  -depth 8 PNG24:"$work/source.png"

heif-enc -q 80 "$work/source.png" -o "$work/photo.heic" >/dev/null
cjxl "$work/source.png" "$work/photo.jxl" -d 1 --quiet
avifenc -j all --min 20 --max 30 "$work/source.png" "$work/photo.avif" >/dev/null

# A 12-megapixel DNG with an RGGB mosaic of 16-bit samples and no preview, so LibRaw develops it.
python3 - "$work/source.png" "$work/photo.dng" <<'PY'
import struct, subprocess, sys, array
w, h = 4000, 3000
rgb = subprocess.run(["/usr/bin/convert", sys.argv[1], "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
samples = array.array("H", bytes(w * h * 2))
for y in range(h):
    row = y * w
    for x in range(w):
        channel = (0, 1, 1, 2)[(y % 2) * 2 + x % 2]
        samples[row + x] = rgb[(row + x) * 3 + channel] * 200
pixels = samples.tobytes()
extra = bytearray()
base = 8 + len(pixels)
def put(data):
    offset = base + len(extra); extra.extend(data)
    if len(extra) % 2: extra.append(0)
    return offset
entries = [
    (254, 4, 1, struct.pack("<I", 0)), (256, 4, 1, struct.pack("<I", w)), (257, 4, 1, struct.pack("<I", h)),
    (258, 3, 1, struct.pack("<HH", 16, 0)), (259, 3, 1, struct.pack("<HH", 1, 0)),
    (262, 3, 1, struct.pack("<HH", 32803, 0)), (271, 2, 7, struct.pack("<I", put(b"Brivel\0"))),
    (272, 2, 4, b"Bnc\0"), (273, 4, 1, struct.pack("<I", 8)), (277, 3, 1, struct.pack("<HH", 1, 0)),
    (278, 4, 1, struct.pack("<I", h)), (279, 4, 1, struct.pack("<I", len(pixels))),
    (33421, 3, 2, struct.pack("<HH", 2, 2)), (33422, 1, 4, bytes([0, 1, 1, 2])),
    (50706, 1, 4, bytes([1, 4, 0, 0])), (50708, 2, 4, b"Bnc\0"),
    (50721, 11, 9, struct.pack("<I", put(struct.pack("<9f", 1, 0, 0, 0, 1, 0, 0, 0, 1)))),
    (50728, 11, 3, struct.pack("<I", put(struct.pack("<3f", 0.6, 1, 0.8)))),
]
with open(sys.argv[2], "wb") as out:
    out.write(b"II*\0" + struct.pack("<I", base + len(extra)) + pixels + extra)
    out.write(struct.pack("<H", len(entries)))
    for tag, kind, count, value in sorted(entries):
        out.write(struct.pack("<HHI", tag, kind, count) + value.ljust(4, b"\0"))
    out.write(struct.pack("<I", 0))
PY

compare heic -n plugin "$loader $plugins/heic.so $work/photo.heic" \
  -n heif-convert "heif-convert --quiet $work/photo.heic $work/out.y4m"
compare jxl -n plugin "$loader $plugins/jxl.so $work/photo.jxl" -n djxl "djxl $work/photo.jxl"
compare avif -n plugin "$loader $plugins/avif.so $work/photo.avif" \
  -n avifdec "avifdec -j all $work/photo.avif $work/out.y4m"
compare dng -n plugin "$loader $plugins/dng.so $work/photo.dng" \
  -n dcraw_emu "sh -c 'dcraw_emu -w -Z - $work/photo.dng > /dev/null'"

mkdir -p "$work/config-plugin/Brivel" "$work/config-avifdec/Brivel" "$work/no-plugins"
printf '[Settings]\nPluginsPath=%s\n' "$work/no-plugins" > "$work/config-avifdec/Brivel/Brivel Viewer.conf"
compare avif-in-viewer \
  -n plugin "XDG_CONFIG_HOME=$work/config-plugin $build/bin/Brivel -convert $work/photo.avif $work/out1.bgra -overwrite" \
  -n avifdec-route "XDG_CONFIG_HOME=$work/config-avifdec $build/bin/Brivel -convert $work/photo.avif $work/out2.bgra -overwrite"
