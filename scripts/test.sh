#!/usr/bin/env bash
# Installs what is missing, builds everything from this checkout and runs every test with ctest; then
# builds everything again under AddressSanitizer + UndefinedBehaviorSanitizer and runs every test
# once more, the window tests included (offscreen, no display needed); then the threaded parts under
# ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
export QT_QPA_PLATFORM=offscreen
# Without a session bus, libdbus (under Qt and SDL) forks to launch one from whichever thread asks
# first; under AddressSanitizer such a child can stop for ever on a lock another thread held at the
# fork. A bus address that does not exist fails at once instead; tests that need a bus start their own.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/brivel-test-bus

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

# The parts that run on threads of their own, under ThreadSanitizer: the prefetch worker, the animation
# clock, the joystick poller, video decoding and the PNG slices, with their unit tests and the window
# tests that step with prefetch, animate, play video or read a gamepad. Only those targets are built.
cmake -S . -B build-tsan -G Ninja -DBRIVEL_WERROR=ON -DBRIVEL_TSAN=ON -DBRIVEL_WIDGETS=ON \
      -DBRIVEL_TESTS=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
tsan_targets=(prefetch_cache_tests animation_clock_tests joystick_tests video_tests webp_jpeg_png_tests
              prefetch_window_tests animation_playback_tests video_playback_tests)
if grep -q '^BRIVEL_GAMEPAD:BOOL=ON' build-tsan/CMakeCache.txt; then
  tsan_targets+=(joystick_poller_tests gamepad_frame_tests)
fi
# GCC 12's ThreadSanitizer wants its fixed memory layout, and kernels that randomise mappings with more
# bits can place libraries where it expects its shadow ("unexpected memory mapping"): setarch -R turns
# address randomisation off for the build (gtest_discover_tests runs each test program to list its
# tests) and for the tests.
no_aslr=(setarch "$(uname -m)" -R)
"${no_aslr[@]}" cmake --build build-tsan -j "$jobs" --target "${tsan_targets[@]}"
tsan_tests='^([A-Za-z0-9_]+/)?(PngCodec\.Sliced|(PrefetchCacheTest|AnimationClockTest|AnimationClock|AnimationGeneration'
tsan_tests+='|AnimationTiming|JoystickButtonTable|StoredButtonValue|JoystickTurnTable|JoystickPoller|SdlVirtualJoystick'
tsan_tests+='|VideoKindsTest|VideoSourceTest|VideoArithmetic|VideoBinding|PrefetchWindowTest|AnimationPlaybackTest'
tsan_tests+='|VideoPlaybackTest|GamepadFrameTest|ClassicJoystickFrameTest)\.)'
# The first race ends the test; tests/support/tsan.supp names only races inside system libraries.
# Images are decoded in worker processes forked from a zygote; the window tests fork it before Qt starts
# a thread, as the viewer does (a worker forked from a threaded process trips the sanitizer's thread
# registry), and the workers start threads of their own, which the sanitizer allows only when told to.
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$PWD/../tests/support/tsan.supp" \
   "${no_aslr[@]}" ctest -j "$jobs" --timeout 900 -R "$tsan_tests")
