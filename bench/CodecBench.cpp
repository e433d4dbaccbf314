// LoadJpeg and LoadWebp against the plain library calls that decode the same file to BGRA.
//
// The input is a 24-megapixel photo-like picture (smooth gradients, fine noise), written once to the
// temporary folder as a JPEG (quality 90, 4:2:0, as cameras write them) and as a lossy WebP
// (quality 75). Each iteration reads the file and decodes it into a new block, as a viewer does for
// every image; the peers get their blocks from malloc, ours from AllocatePixels.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <turbojpeg.h>
#include <webp/decode.h>

#include "FileType.h"
#include "JpegCodec.h"
#include "PixelImage.h"
#include "ViewerState.h"
#include "WebpCodec.h"

namespace {

using namespace brivel;

// Times two pairs of decoders on the same two files, one pair for JPEG and one for WebP. A path
// function builds the picture, encodes it and returns the file's name; every benchmark calls it
// before its loop, so the encoding stays out of the timing. Inside the loop each pass starts from
// the file on disk and ends by releasing its pixels, so both sides of a pair pay for reading,
// allocation and release.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A file that can't be opened and one that is read short both give an empty vector, which the
// decoders then reject, so the benchmarks report it as a failed decode.
std::vector<unsigned char> ReadAll(const std::string& path) {
    std::vector<unsigned char> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    std::fseek(file, 0, SEEK_END);
    bytes.resize(static_cast<std::size_t>(std::ftell(file)));
    std::fseek(file, 0, SEEK_SET);
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
    std::fclose(file);
    return bytes;
}

PixelImage MakePhoto() {
    PixelImage image = AllocateImage(kWidth, kHeight);
    // The fixed seed repeats the same noise on each run, so the encoded files, and with them the
    // decoding work, stay comparable between runs.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> noise(-8, 8);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The mask keeps a channel from spilling into its neighbour: at x = 5999 red is 254,
            // and noise of 8 makes 262, which wraps to 6. Blue stays between 56 and 198, so it
            // doesn't wrap.
            const int r = (x * 255 / kWidth + noise(random)) & 0xFF;
            const int g = (y * 255 / kHeight + noise(random)) & 0xFF;
            const int b = ((x + y) * 127 / (kWidth + kHeight) + 64 + noise(random)) & 0xFF;
            image.pixels[static_cast<std::size_t>(y) * kWidth + x] = MakePixel((r << 16) | (g << 8) | b, 0);
        }
    return image;
}

const std::string& JpegPath() {
    // Google Benchmark may call a benchmark function several times to settle its iteration count;
    // the static makes the lambda run on the first call only, so the file is written once per
    // process.
    static const std::string path = [] {
        const std::string file = GetTempFolder() + "brivel-bench-24mp.jpg";
        PixelImage image = MakePhoto();
        tjhandle compressor = tjInitCompress();
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        // With a null buffer and size 0 the library allocates the output itself, hence tjFree
        // below. The pitch of 0 means rows packed without padding.
        tjCompress2(compressor, reinterpret_cast<unsigned char*>(image.pixels), kWidth, 0, kHeight, TJPF_BGRA, &jpeg,
                    &size, TJSAMP_420, 90, 0);
        std::FILE* out = std::fopen(file.c_str(), "wb");
        std::fwrite(jpeg, 1, size, out);
        std::fclose(out);
        tjFree(jpeg);
        tjDestroy(compressor);
        FreeImage(image);
        return file;
    }();
    return path;
}

const std::string& WebpPath() {
    static const std::string path = [] {
        const std::string file = GetTempFolder() + "brivel-bench-24mp.webp";
        PixelImage image = MakePhoto();
        // A non-zero result means the file was not written, and without it the WebP benchmarks
        // have nothing to decode.
        if (SaveWebp(image, 75, false, file.c_str())) std::abort();
        FreeImage(image);
        return file;
    }();
    return path;
}

void BM_LoadJpeg(benchmark::State& state) {
    const std::string& path = JpegPath();
    for (auto _ : state) {
        PixelImage image = LoadJpeg(path).image;
        if (image.IsNull()) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.pixels);
        // One decoded picture takes 96 MB (6000 x 4000 x 4), so it has to go before the next pass.
        FreeImage(image);
    }
}

void BM_TjDecompressBgra(benchmark::State& state) {
    const std::string& path = JpegPath();
    for (auto _ : state) {
        // The read belongs inside the loop because LoadJpeg is given only a path and has to fetch
        // the bytes on each pass too.
        const std::vector<unsigned char> jpeg = ReadAll(path);
        tjhandle decompressor = tjInitDecompress();
        int width = 0, height = 0, subsampling = 0, colourspace = 0;
        // The header supplies the dimensions that size the block below.
        tjDecompressHeader3(decompressor, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colourspace);
        auto* pixels = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(width) * height * 4));
        // SkipWithError marks the run as failed but doesn't leave the loop body, so the block and
        // the handle are still released below.
        if (tjDecompress2(decompressor, jpeg.data(), jpeg.size(), pixels, width, 0, height, TJPF_BGRA, 0) != 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
        tjDestroy(decompressor);
    }
}

void BM_LoadWebp(benchmark::State& state) {
    const std::string& path = WebpPath();
    for (auto _ : state) {
        PixelImage image = LoadWebp(path, false).image;
        if (image.IsNull()) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.pixels);
        FreeImage(image);
    }
}

void BM_WebPDecodeBgra(benchmark::State& state) {
    const std::string& path = WebpPath();
    for (auto _ : state) {
        const std::vector<unsigned char> webp = ReadAll(path);
        int width = 0, height = 0;
        // The library allocates this block itself and returns null on failure; it must go back
        // through WebPFree, which accepts null.
        std::uint8_t* pixels = WebPDecodeBGRA(webp.data(), webp.size(), &width, &height);
        if (!pixels) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pixels);
        WebPFree(pixels);
    }
}

// Wall-clock time also counts waiting for the disk and work on other threads, which the CPU time
// of the calling thread would miss.
BENCHMARK(BM_LoadJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TjDecompressBgra)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadWebp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WebPDecodeBgra)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
