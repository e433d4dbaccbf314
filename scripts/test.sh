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
# GCC 12's sanitizer records a bogus dynamic TLS range when libheif's decoding threads end, and the
# leak check then crashes scanning it; without the __tls_get_addr hook it scans static TLS only.
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 ctest -j "$jobs" --timeout 900)

# The image plug-ins and gamepad support are optional: the viewer and the plug-in loader must build and
# pass their tests with all four plug-ins and SDL switched off (only those targets; the cases of the
# missing plug-ins skip).
cmake -S . -B build-noplugins -G Ninja -DBRIVEL_WERROR=ON -DBRIVEL_TESTS=ON -DBRIVEL_WIDGETS=ON \
      -DBRIVEL_PLUGIN_HEIF=OFF -DBRIVEL_PLUGIN_JXL=OFF -DBRIVEL_PLUGIN_RAW=OFF -DBRIVEL_PLUGIN_AVIF=OFF \
      -DBRIVEL_GAMEPAD=OFF >/dev/null
cmake --build build-noplugins -j "$jobs" --target Brivel plugin_tests image_io_tests image_plugin_tests e2e_plugin_convert_tests \
      joystick_tests
(cd build-noplugins && ctest -j "$jobs" --timeout 600 \
   -R '^(Plugins|PluginFormats|PluginConvert|RawPlugin|FormatFilters|FreeImage[A-Za-z]*|ConversionQuality|CropPixels|Dispatch|SaveDecision|JoystickButtonTable|Values/StoredButtonValue|Readings/JoystickTurnTable)\.')
