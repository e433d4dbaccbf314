#!/usr/bin/env bash
# Installs what is missing, builds everything from this checkout and runs every test with ctest; then
# builds everything again under AddressSanitizer + UndefinedBehaviorSanitizer and runs every test
# once more, the window tests included (offscreen, no display needed).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DBRIVEL_WERROR=ON -DBRIVEL_TESTS=ON -DBRIVEL_WIDGETS=ON >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest -j "$jobs" --timeout 600)

cmake -S . -B build-asan -G Ninja -DBRIVEL_WERROR=ON -DBRIVEL_SANITIZE=ON -DBRIVEL_WIDGETS=ON \
      -DBRIVEL_TESTS=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j "$jobs"
# Each test gets the leak suppressions of tests/support/lsan.supp (system libraries' own caches).
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest -j "$jobs" --timeout 900)
