// A quarter turn of a 24-megapixel image (6000 x 4000), beside one memcpy of the same block, the
// memory-bandwidth floor for any operation that rewrites every pixel.
#include "Geometry.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

brivel::PixelImage MakeSource() {
    brivel::PixelImage image = brivel::AllocateImage(kWidth, kHeight);
    for (std::size_t i = 0; i < image.PixelCount(); ++i) image.pixels[i] = static_cast<brivel::Pixel>(i * 2654435761u);
    return image;
}

void BM_RotateQuarterTurn(benchmark::State& state) {
    brivel::PixelImage image = MakeSource();
    for (auto _ : state) {
        (void)brivel::RotateQuarterTurn(image, true);
        benchmark::DoNotOptimize(image.pixels);
    }
    brivel::FreeImage(image);
}
BENCHMARK(BM_RotateQuarterTurn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemcpyFloor(benchmark::State& state) {
    brivel::PixelImage image = MakeSource();
    brivel::PixelImage copy = brivel::AllocateImage(kWidth, kHeight);
    for (auto _ : state) {
        std::memcpy(copy.pixels, image.pixels, image.PixelCount() * sizeof(brivel::Pixel));
        benchmark::DoNotOptimize(copy.pixels);
    }
    brivel::FreeImage(copy);
    brivel::FreeImage(image);
}
BENCHMARK(BM_MemcpyFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
