#include "PluginPixels.h"

#include <cstdio>
#include <thread>

#include "ImageHelpers.h"

namespace brivel::plugin {
namespace {

// Where the source pixel of target (x, y) lies, for a target of width w and height h.
struct SourceMap {
    int width = 0;   // the target's width and height
    int height = 0;
    // source index = x * dx + y * dy + origin, all in pixels of the source block
    std::ptrdiff_t dx = 0, dy = 0, origin = 0;
};

SourceMap MapFor(Orientation orientation, int sw, int sh) {
    const std::ptrdiff_t w = sw, h = sh;
    switch (orientation) {
        case Orientation::MirrorHorizontal: return {sw, sh, -1, w, w - 1};
        case Orientation::Rotate180: return {sw, sh, -1, -w, w * h - 1};
        case Orientation::MirrorVertical: return {sw, sh, 1, -w, (h - 1) * w};
        case Orientation::Transpose: return {sh, sw, w, 1, 0};
        case Orientation::RotateClockwise: return {sh, sw, -w, 1, (h - 1) * w};
        case Orientation::Transverse: return {sh, sw, -w, -1, w * h - 1};
        case Orientation::RotateAnticlockwise: return {sh, sw, w, -1, w - 1};
        case Orientation::Normal: break;
    }
    return {sw, sh, 1, w, 0};
}

}  // namespace

PixelImage Orient(PixelImage image, Orientation orientation) {
    if (image.IsNull() || orientation == Orientation::Normal) return image;
    const SourceMap map = MapFor(orientation, image.width, image.height);
    PixelImage turned = AllocateImage(map.width, map.height);
    if (!turned.IsNull()) {
        Pixel* out = turned.pixels;
        for (int y = 0; y < map.height; ++y) {
            const Pixel* row = image.pixels + map.origin + y * map.dy;
            for (int x = 0; x < map.width; ++x) *out++ = row[x * map.dx];
        }
    }
    FreeImage(image);
    return turned;
}

bool ReadWholeFile(const char* path, std::size_t limit, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    // Read in pieces rather than trusting a size the file system reports: the path may be a pipe.
    std::uint8_t piece[1 << 16];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(piece, 1, sizeof piece, file);
        if (n == 0) break;
        if (bytes.size() + n > limit) {
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), piece, piece + n);
    }
    if (std::ferror(file)) ok = false;
    std::fclose(file);
    return ok;
}

bool WriteWholeFile(const char* path, const std::uint8_t* bytes, std::size_t size) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes, 1, size, file) == size;
    if (std::fclose(file) != 0) ok = false;
    if (!ok) std::remove(path);
    return ok;
}

bool HasMeaningfulAlpha(const PixelImage& image) { return HasVaryingAlpha(image.pixels, image.width, image.height); }

int WorkerThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

void SwapRedBlue(std::uint8_t* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, pixels += 4) {
        const std::uint8_t red = pixels[0];
        pixels[0] = pixels[2];
        pixels[2] = red;
    }
}

}  // namespace brivel::plugin
