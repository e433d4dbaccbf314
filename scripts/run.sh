#!/usr/bin/env bash
# Installs what is missing, builds Brivel and starts the viewer on the sample image (or on the files
# given as arguments).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
# Only the programs, their modules and the image plug-ins; the tests are built by scripts/test.sh.
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target Brivel BrivelSettings BrivelConvert

if [ $# -eq 0 ]; then set -- samples/sample.webp; fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the viewer window"
  echo "     cannot open. Start it under a desktop session, or under Xvfb with: xvfb-run -a $0 $*"
  echo "     Meanwhile, the window-less conversion of the sample:"
  out="${TMPDIR:-/tmp}/brivel-sample.png"
  build/bin/Brivel -convert "$1" "$out" -overwrite
  if [ -s "$out" ]; then echo "     wrote $out"; fi
  exit 0
fi
exec build/bin/Brivel "$@"
