#!/usr/bin/env bash
# Animation pacing in the real window on an Xvfb screen: three GIFs of 640 x 480 (a different colour
# per frame) at 20, 40 and 100 ms per frame, one of them 100 frames long, played for a while each; then
# the CPU the viewer uses while an animation stands paused, beside a still image.
#   bench/animation-pacing.sh [build folder] [seconds of the long run]      (defaults: build-bench, 60)
set -euo pipefail
build=${1:-build-bench}
long=${2:-60}
pacing=$(realpath "$build/bench/bench_animation_pacing")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export XDG_CONFIG_HOME="$work/config"

make_gif() {  # name, delay in hundredths, frames
    local colours=()
    for ((i = 0; i < $3; i++)); do colours+=("xc:rgb($((i * 53 % 256)),$((i * 97 % 256)),$((i * 31 % 256)))"); done
    /usr/bin/convert -delay "$2" -size 640x480 "${colours[@]}" -loop 0 "$1"
}
make_gif d20.gif 2 50
make_gif d40.gif 4 100
make_gif d100.gif 10 20
/usr/bin/convert -size 640x480 xc:gray still.png

run() { xvfb-run -a -s "-screen 0 1920x1080x24" "$pacing" "$@"; }
run play d20.gif 10
run play d40.gif "$long"
run play d100.gif 10
run idle d40.gif 20 paused
run idle still.png 20
