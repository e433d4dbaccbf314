// The resampler, the display scaler, the 3 x 3 convolution and Floyd-Steinberg dithering on a
// 24-megapixel image (6000 x 4000), with one memcpy of the same block as the memory-bandwidth floor.
#include "Convolve.h"
#include "Dither.h"
#include "PixelImage.h"
#include "Resample.h"
#include "ScaleForDisplay.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace brivel {
namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// The image of bench/edit_vs_peers.sh when BRIVEL_BENCH_IMAGE names its raw 6000 x 4000 x 4 bytes (so
// that the peers and we resize the same pixels); otherwise smooth gradients with noise, like a photo.
const PixelImage& Photo() {
    static const PixelImage image = [] {
        PixelImage made = AllocateImage(kWidth, kHeight);
        if (const char* path = std::getenv("BRIVEL_BENCH_IMAGE")) {
            std::FILE* file = std::fopen(path, "rb");
            const std::size_t bytes = made.PixelCount() * 4;
            const bool read = file && std::fread(made.pixels, 1, bytes, file) == bytes;
            if (file) std::fclose(file);
            if (read) return made;
            std::fprintf(stderr, "cannot read %zu bytes from %s; using the synthetic image\n", bytes, path);
        }
        std::mt19937 generator(24);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::uint32_t noise = generator();
                const std::uint32_t b = ((x * 255 / kWidth) + (noise & 31)) & 255;
                const std::uint32_t g = ((y * 255 / kHeight) + ((noise >> 8) & 31)) & 255;
                const std::uint32_t r = (((x + y) * 255 / (kWidth + kHeight)) + ((noise >> 16) & 31)) & 255;
                made.pixels[static_cast<std::size_t>(y) * kWidth + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
            }
        }
        return made;
    }();
    return image;
}

template <class F>
void RunReturningImage(benchmark::State& state, F f) {
    const PixelImage& source = Photo();
    for (auto _ : state) {
        PixelImage result = f(source);
        benchmark::DoNotOptimize(result.pixels);
        if (result.IsNull()) state.SkipWithError("no result");
        FreeImage(result);
    }
}

void BM_ResampleHalf(benchmark::State& state) {
    RunReturningImage(state, [](const PixelImage& s) { return ResampleImage(s.pixels, s.width, s.height, 3000, 2000); });
}
void BM_ResampleTo1920(benchmark::State& state) {
    RunReturningImage(state, [](const PixelImage& s) { return ResampleImage(s.pixels, s.width, s.height, 1920, 1280); });
}
// A 3:2 image fitted to a 1920 x 1080 screen.
void BM_ScaleForDisplayFit(benchmark::State& state) {
    RunReturningImage(state, [](const PixelImage& s) { return ScaleForDisplay(s.pixels, s.width, s.height, 1620, 1080); });
}
void BM_ScaleForDisplayHalf(benchmark::State& state) {
    RunReturningImage(state, [](const PixelImage& s) { return ScaleForDisplay(s.pixels, s.width, s.height, 3000, 2000); });
}
void BM_Convolve3x3Sharpen(benchmark::State& state) {
    RunReturningImage(state, [](const PixelImage& s) { return Convolve3x3(kSharpenKernel, s.pixels, s.width, s.height); });
}
void BM_FloydSteinberg(benchmark::State& state) {
    RunReturningImage(state, [](const PixelImage& s) { return DitherImage(s.pixels, s.width, s.height, DitherMethod::FloydSteinberg); });
}
// The floor: one copy of the source block into a block that is reused, as the display's buffers are.
void BM_MemcpySource(benchmark::State& state) {
    const PixelImage& source = Photo();
    PixelBuffer target(AllocatePixels(kWidth, kHeight));
    std::memset(target.get(), 0, source.PixelCount() * 4);
    for (auto _ : state) {
        std::memcpy(target.get(), source.pixels, source.PixelCount() * 4);
        benchmark::ClobberMemory();
    }
}
// The same copy into a fresh block each time, as the scaler's result block is.
void BM_MemcpyFreshBlock(benchmark::State& state) {
    RunReturningImage(state, [](const PixelImage& s) { return CopyImage(s); });
}

BENCHMARK(BM_MemcpySource)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyFreshBlock)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleForDisplayFit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleForDisplayHalf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResampleHalf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResampleTo1920)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convolve3x3Sharpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloydSteinberg)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace brivel

BENCHMARK_MAIN();
