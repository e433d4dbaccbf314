// What decoding in the walled-in worker costs beside decoding in this process: the same JPEG files
// through LoadImageFile (a worker per file, the pixels mapped from its memory file) and through
// LoadImageFileHere (the dispatcher run in this process), interleaved by Google Benchmark in one run.
// Two sizes: 640 x 480 (the fixed cost per file dominates) and 6000 x 4000 (24 megapixels).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include <turbojpeg.h>

#include "FileType.h"
#include "ImageLoader.h"
#include "PixelImage.h"

namespace {

using namespace brivel;

std::string WriteJpeg(int width, int height) {
    const std::string file = GetTempFolder() + "brivel-bench-worker-" + std::to_string(width) + ".jpg";
    PixelImage image = AllocateImage(width, height);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> noise(-8, 8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int r = (x * 255 / width + noise(random)) & 0xFF;
            const int g = (y * 255 / height + noise(random)) & 0xFF;
            image.pixels[static_cast<std::size_t>(y) * width + x] = MakePixel((r << 16) | (g << 8) | 90, 0);
        }
    tjhandle compressor = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(compressor, reinterpret_cast<unsigned char*>(image.pixels), width, 0, height, TJPF_BGRA, &jpeg, &size,
                TJSAMP_420, 90, 0);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    std::fwrite(jpeg, 1, size, out);
    std::fclose(out);
    tjFree(jpeg);
    tjDestroy(compressor);
    FreeImage(image);
    return file;
}

const std::string& SmallJpeg() {
    static const std::string path = WriteJpeg(640, 480);
    return path;
}

const std::string& LargeJpeg() {
    static const std::string path = WriteJpeg(6000, 4000);
    return path;
}

template <DecodedImage (*Load)(const std::string&)>
void Decode(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        DecodedImage decoded = Load(path);
        if (decoded.IsNull()) state.SkipWithError("decode failed");
        // The first touch of the pixels, as the display image's pass makes it.
        benchmark::DoNotOptimize(decoded.image.pixels[decoded.image.PixelCount() - 1]);
        FreeImage(decoded.image);
    }
}

void BM_SmallInProcess(benchmark::State& state) { Decode<LoadImageFileHere>(state, SmallJpeg()); }
void BM_SmallInWorker(benchmark::State& state) { Decode<LoadImageFile>(state, SmallJpeg()); }
void BM_LargeInProcess(benchmark::State& state) { Decode<LoadImageFileHere>(state, LargeJpeg()); }
void BM_LargeInWorker(benchmark::State& state) { Decode<LoadImageFile>(state, LargeJpeg()); }

BENCHMARK(BM_SmallInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallInWorker)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargeInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargeInWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
