#!/usr/bin/env bash
# Runs clang-tidy with the committed check list over Brivel's sources (needs a configured build/).
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/compile_commands.json ] || cmake -S . -B build -G Ninja >/dev/null
git ls-files '*.cpp' | grep -v -E '^(tests|bench|fuzz)/' | xargs clang-tidy -p build --quiet "$@"
