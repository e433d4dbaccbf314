// Saving a 24-megapixel photo as PNG: the sliced writer with one and with two slices (threads), beside
// libpng writing the same file in one stream. All three choose the same filter for every row.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "FileType.h"
#include "PixelImage.h"
#include "PngCodec.h"

namespace {

using namespace brivel;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Smooth gradients with fine noise, as a camera's photo; alpha 0 as after a JPEG decode.
const PixelImage& Photo() {
    static const PixelImage image = [] {
        PixelImage made = AllocateImage(kWidth, kHeight);
        std::mt19937 random(3);
        std::uniform_int_distribution<int> noise(-8, 8);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int r = (x * 255 / kWidth + noise(random)) & 0xFF;
                const int g = (y * 255 / kHeight + noise(random)) & 0xFF;
                const int b = ((x + y) * 127 / (kWidth + kHeight) + 64 + noise(random)) & 0xFF;
                made.pixels[static_cast<std::size_t>(y) * kWidth + x] = MakePixel((r << 16) | (g << 8) | b, 0);
            }
        return made;
    }();
    return image;
}

const std::string& OutputPath() {
    static const std::string path = GetTempFolder() + "brivel-bench-save.png";
    return path;
}

void BM_SavePngSlices(benchmark::State& state) {
    const PixelImage& image = Photo();
    for (auto _ : state)
        if (SavePngInSlices(image, OutputPath(), static_cast<int>(state.range(0))) != nullptr)
            state.SkipWithError("save failed");
    std::remove(OutputPath().c_str());
}

void BM_SavePngWithLibpng(benchmark::State& state) {
    const PixelImage& image = Photo();
    for (auto _ : state)
        if (SavePngWithLibpng(image, OutputPath()) != nullptr) state.SkipWithError("save failed");
    std::remove(OutputPath().c_str());
}

}  // namespace

BENCHMARK(BM_SavePngSlices)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SavePngWithLibpng)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
