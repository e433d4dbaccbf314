/*
 * Loads an outside decoder at run time, lets it read an image file and converts the bitmap it
 * returns. ReadLuraWave calls the bound function, hands the block and its reported size to
 * PixelsFromLuraWaveBitmap, and frees the block afterwards. Bindings are kept in one map behind a
 * mutex and are not removed, so the pointers handed out can be held without owning them.
 */
#include "LuraWave.h"

#include "ProgramPath.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace brivel {
namespace {

constexpr std::size_t kHeaderBytes = 40;
// All 256 entries must be present even if the image uses fewer, so that no index byte can lead
// outside the block.
constexpr std::size_t kPaletteBytes = 256 * 4;

// Row length rounded up to a multiple of 4 bytes, as bitmaps store rows.
std::uint64_t PaddedRow(std::uint64_t bytes) {
    // 15 bytes (5 pixels of 24 bits) become 18 & ~3 = 16; a row of 16 stays 16.
    return (bytes + 3) & ~std::uint64_t{3};
}

}  // namespace

PixelImage PixelsFromLuraWaveBitmap(const std::uint8_t* block, std::size_t size, int width, int height) {
    if (!block || size < kHeaderBytes || !PixelSizeFits(width, height)) return {};
    // The low byte comes first. The size check above has to precede this read.
    const int bitCount = block[14] | (block[15] << 8);
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    std::uint64_t pixelsAt = kHeaderBytes;
    std::uint64_t rowBytes = 0;
    if (bitCount == 24) {
        rowBytes = PaddedRow(w * 3);
    } else if (bitCount == 8) {
        pixelsAt += kPaletteBytes;
        rowBytes = PaddedRow(w);
    } else {
        return {};
    }
    // Both products stay far below 2^64: width x height x 4 fits in 31 bits.
    if (pixelsAt + rowBytes * h > size) return {};

    PixelImage image = AllocateImage(width, height);
    if (image.IsNull()) return {};
    const std::uint8_t* palette = block + kHeaderBytes;
    for (int y = 0; y < height; ++y) {
        // The last stored row is the top one: with height 3, y = 0 reads stored row 2 and y = 2
        // reads stored row 0.
        const std::uint8_t* in = block + pixelsAt + rowBytes * static_cast<std::uint64_t>(height - 1 - y);
        Pixel* out = image.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        if (bitCount == 24) {
            for (int x = 0; x < width; ++x, in += 3)
                out[x] = static_cast<Pixel>(in[0]) | static_cast<Pixel>(in[1]) << 8 |
                         static_cast<Pixel>(in[2]) << 16;
        } else {
            // Index 3 takes palette bytes 12 to 15. Copying bytes avoids reading a Pixel through
            // an address that may not be aligned for it.
            for (int x = 0; x < width; ++x) std::memcpy(&out[x], palette + 4u * in[x], 4);
        }
    }
    return image;
}

const LuraWaveModule* BindLuraWaveModule(const std::string& libraryPath) {
    // Bindings stay for the whole run, like the libraries; binding a file again gives the same one.
    static std::mutex lock;
    // A map's entries keep their address when others are added, which the returned pointers rely
    // on.
    static std::map<std::string, LuraWaveModule> bound;
    std::lock_guard guard(lock);
    // Failures are not recorded, so a path that could not be bound is tried again on the next
    // call.
    if (const auto it = bound.find(libraryPath); it != bound.end()) return &it->second;
    void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    auto read = reinterpret_cast<ReadLuRaWaveFunction>(dlsym(library, "ReadLuRaWave"));
    if (!read) {
        dlclose(library);
        return nullptr;
    }
    return &bound.emplace(libraryPath, LuraWaveModule{read}).first->second;
}

const LuraWaveModule* TheLuraWaveModule() {
    // The initialiser runs once even when threads race for it. A null outcome is kept too, so a
    // library installed later is noticed only by a new run.
    static const LuraWaveModule* const module = [] {
        const std::string folder = ProgramFolder();
        const LuraWaveModule* found = folder.empty() ? nullptr : BindLuraWaveModule(folder + "/Lwf.so");
        // This also serves when the file beside the program loads but lacks the function.
        return found ? found : BindLuraWaveModule("Lwf.so");
    }();
    return module;
}

bool IsLuraWaveAvailable() {
    return TheLuraWaveModule() != nullptr;
}

PixelImage ReadLuraWave(const LuraWaveModule* module, const std::string& path) {
    if (!module) return {};
    char scratch1[BRIVEL_LURAWAVE_SCRATCH_SIZE] = {};
    char scratch2[BRIVEL_LURAWAVE_SCRATCH_SIZE] = {};
    int width = 0, height = 0;
    std::size_t size = 0;
    void* block = module->read(path.c_str(), 0, scratch1, scratch2, &width, &height, &size);
    if (!block) return {};
    PixelImage image = PixelsFromLuraWaveBitmap(static_cast<const std::uint8_t*>(block), size, width, height);
    // The pixels were copied, so the block can go whether or not the conversion succeeded.
    std::free(block);
    return image;
}

PixelImage ReadLuraWave(const std::string& path) {
    return ReadLuraWave(TheLuraWaveModule(), path);
}

}  // namespace brivel
