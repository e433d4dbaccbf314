// The colour conversion of one 1920 x 1080 display image from an Adobe RGB compatible profile to sRGB:
// the viewer's DisplayTransform (rows shared by both cores) against one plain Little CMS call over the
// whole image on one core, with the same profiles, formats and intent.
#include "DisplayColours.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdio>
#include <vector>

namespace {

// Both benchmarks load the same profile and generate the same pixels before their loops, so only
// the conversion is timed. The viewer's transform overwrites its buffer and needs a fresh copy on
// each pass, while the plain library call reads one buffer and writes another, so its source stays
// good for every pass.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

std::vector<std::uint8_t> Profile() {
    std::vector<std::uint8_t> bytes;
    if (std::FILE* file = std::fopen("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc", "rb")) {
        // An int, so that the byte 0xFF stays distinct from EOF and doesn't end the read early.
        int c;
        while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
        std::fclose(file);
    }
    return bytes;
}

// Photo-like variety: every pixel a different colour.
std::vector<std::uint32_t> Pixels() {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
    // Blue moves by 7 per column and 13 per row, modulo 256 (x = 37, y = 0 gives 259, so 3), so no
    // pixel equals its neighbour.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[static_cast<std::size_t>(y) * kWidth + x] = 0xFF000000u | ((x * 255 / kWidth) << 16) |
                                                               ((y * 255 / kHeight) << 8) |
                                                               ((x * 7 + y * 13) & 0xFF);
    return pixels;
}

void DisplayTransformBothCores(benchmark::State& state) {
    const auto transform = brivel::DisplayTransformFor(Profile());
    if (!transform) {
        state.SkipWithError("no transform (is icc-profiles-free installed?)");
        return;
    }
    const std::vector<std::uint32_t> source = Pixels();
    std::vector<std::uint32_t> pixels;
    for (auto _ : state) {
        // Without the reset a pass would convert colours already converted; the pause keeps this 8
        // MB copy out of the result.
        state.PauseTiming();
        pixels = source;
        state.ResumeTiming();
        // The last argument is the row length in bytes, 7680 here.
        transform->Apply(pixels.data(), kWidth, kHeight, kWidth * 4);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(DisplayTransformBothCores)->Unit(benchmark::kMillisecond)->UseRealTime();

void LittleCmsOneCall(benchmark::State& state) {
    const std::vector<std::uint8_t> profile = Profile();
    cmsHPROFILE source = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // Without the copy-alpha flag the output's alpha bytes would not be written. The no-cache flag
    // drops the comparison with the previous pixel, which would gain nothing on these pixels.
    cmsHTRANSFORM transform = cmsCreateTransform(source, TYPE_BGRA_8, srgb, TYPE_BGRA_8, INTENT_PERCEPTUAL,
                                                 cmsFLAGS_NOCACHE | cmsFLAGS_COPY_ALPHA);
    const std::vector<std::uint32_t> pixels = Pixels();
    std::vector<std::uint32_t> out(pixels.size());
    for (auto _ : state) {
        // The size is counted in pixels, not bytes: 2,073,600 for the whole image.
        cmsDoTransform(transform, pixels.data(), out.data(), static_cast<cmsUInt32Number>(pixels.size()));
        benchmark::DoNotOptimize(out.data());
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(source);
}
BENCHMARK(LittleCmsOneCall)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
