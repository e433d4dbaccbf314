// Reading a barcode in photographs of 0.3, 3 and 12 megapixels. One attempt is the viewer's binarisation
// plus ZXing through Barcode.so; its peer is zbar's C API scanning the same grey bytes. Both attempts
// (a light code on a dark background, found only in the inverted second attempt) are timed as the
// command runs them.
//
// The photograph is a 12-megapixel camera picture from the shared corpora when it is there (scaled
// down for the smaller sizes), else a synthetic one; a QR code made with ZXing's writer is pasted in.
#include <zbar.h>  // before ZXing's headers, whose macros its C++ part trips over

#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include "BarcodeReading.h"
#include "Binarise.h"
#include "JpegCodec.h"
#include "ModuleLibrary.h"
#include "Resample.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <vector>

namespace brivel {
namespace {

enum class Scene { Code, NoCode, LightCodeOnDark };

struct Size {
    int width;
    int height;
};
constexpr Size kSizes[] = {{640, 480}, {2000, 1500}, {4000, 3000}};

PixelImage CameraPhoto() {
    const std::string path =
        std::string(BRIVEL_SOURCE_TREE) + "/../shared/corpora/exif-samples/jpg/tests/42_IndexError.jpg";
    if (std::filesystem::exists(path)) {
        PixelImage photo = LoadJpeg(path).image;
        if (!photo.IsNull()) return photo;
    }
    std::fprintf(stderr, "the camera photo is missing; using a synthetic picture\n");
    PixelImage made = AllocateImage(4000, 3000);
    std::mt19937 random(7);
    for (int y = 0; y < made.height; ++y)
        for (int x = 0; x < made.width; ++x) {
            const int base = static_cast<int>(128 + 70 * std::sin(x * 0.004) * std::cos(y * 0.003));
            const int level = std::clamp(base + static_cast<int>(random() % 24) - 12, 0, 255);
            made.pixels[static_cast<std::size_t>(y) * 4000 + x] = 0xFF000000u | level * 0x010101u;
        }
    return made;
}

// A QR code a fifth of the picture's height, dark on light (or inverted), right of the middle.
void PasteCode(PixelImage& image, bool inverted) {
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                        .setMargin(4)
                                        .encode(L"https://example.org/brivel/bench", 0, 0);
    const int module = std::max(1, image.height / 5 / matrix.width());
    const int left = image.width * 11 / 20;
    const int top = image.height * 3 / 10;
    for (int y = 0; y < matrix.height() * module; ++y)
        for (int x = 0; x < matrix.width() * module; ++x) {
            const bool dark = matrix.get(x / module, y / module) != inverted;
            image.pixels[static_cast<std::size_t>(top + y) * static_cast<std::size_t>(image.width) + left +
                         x] = dark ? 0xFF202020u : 0xFFE8E8E8u;
        }
}

const PixelImage& SceneImage(Size size, Scene scene) {
    static std::map<std::pair<int, int>, PixelImage> images;
    const auto key = std::make_pair(size.width, static_cast<int>(scene));
    auto found = images.find(key);
    if (found != images.end()) return found->second;
    static const PixelImage photo = CameraPhoto();
    PixelImage image = ResampleImage(photo.pixels, photo.width, photo.height, size.width, size.height);
    if (scene != Scene::NoCode) PasteCode(image, scene == Scene::LightCodeOnDark);
    return images.emplace(key, image).first->second;
}

ReadBarcodeFunction Reader() {
    static const BarcodeModule module = [] {
        SetModuleFolder(BRIVEL_BIN_DIR);
        return OpenBarcodeModule();
    }();
    return module.read;
}

void OneAttempt(benchmark::State& state, Scene scene) {
    const Size size = kSizes[state.range(0)];
    const PixelImage& image = SceneImage(size, scene);
    const ReadBarcodeFunction read = Reader();
    if (!read) return state.SkipWithError("Barcode.so not found beside the programs");
    std::vector<std::uint8_t> grey;
    char result[kBarcodeResultCapacity + 1];
    int found = 0;
    for (auto _ : state) {
        const BarcodeGreySource source(image, ImageRect{0, 0, image.width, image.height});
        if (!source.Grey(false, grey)) return state.SkipWithError("no memory");
        result[0] = '\0';
        found = read(image.width, image.height, grey.data(), kBarcodeResultCapacity, result);
        benchmark::DoNotOptimize(found);
    }
    if ((found > 0) != (scene == Scene::Code)) state.SkipWithError("unexpected outcome");
}

void Zbar(benchmark::State& state, Scene scene) {
    const Size size = kSizes[state.range(0)];
    const PixelImage& image = SceneImage(size, scene);
    std::vector<std::uint8_t> grey;
    if (!BarcodeGreySource(image, ImageRect{0, 0, image.width, image.height}).Grey(false, grey))
        return state.SkipWithError("no memory");
    zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::zbar_image_t* zimage = zbar::zbar_image_create();
    zbar::zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(zimage, static_cast<unsigned>(image.width),
                              static_cast<unsigned>(image.height));
    zbar::zbar_image_set_data(zimage, grey.data(), grey.size(), nullptr);
    int found = 0;
    for (auto _ : state) {
        found = zbar::zbar_scan_image(scanner, zimage);
        benchmark::DoNotOptimize(found);
    }
    zbar::zbar_image_destroy(zimage);
    zbar::zbar_image_scanner_destroy(scanner);
    if ((found > 0) != (scene == Scene::Code)) state.SkipWithError("unexpected outcome");
}

void BothAttempts(benchmark::State& state) {
    const PixelImage& image = SceneImage(kSizes[state.range(0)], Scene::LightCodeOnDark);
    const ReadBarcodeFunction read = Reader();
    if (!read) return state.SkipWithError("Barcode.so not found beside the programs");
    int calls = 0;
    std::optional<std::string> result;
    for (auto _ : state) {
        calls = 0;
        result = ReadBarcodeInImage(image, std::nullopt,
                                    [&](int w, int h, const unsigned char* g, int c, char* r) {
                                        ++calls;
                                        return read(w, h, g, c, r);
                                    });
        benchmark::DoNotOptimize(result);
    }
    if (!result || calls != 2) state.SkipWithError("the code was not found in the second attempt");
}

// CPU time counts every thread of the process: the binarisation splits its rows over two.
void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("size")
        ->Arg(0)
        ->Arg(1)
        ->Arg(2)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime();
}

BENCHMARK_CAPTURE(OneAttempt, code, Scene::Code)->Apply(Sizes);
BENCHMARK_CAPTURE(Zbar, code, Scene::Code)->Apply(Sizes);
BENCHMARK_CAPTURE(OneAttempt, no_code, Scene::NoCode)->Apply(Sizes);
BENCHMARK_CAPTURE(Zbar, no_code, Scene::NoCode)->Apply(Sizes);
BENCHMARK(BothAttempts)->Apply(Sizes);

}  // namespace
}  // namespace brivel

BENCHMARK_MAIN();
