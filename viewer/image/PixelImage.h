#pragma once
// The one in-memory image of the viewer: width x height pixels of 4 bytes (blue, green, red, alpha;
// 0xAARRGGBB read as a little-endian 32-bit value), rows top-down, stride exactly width x 4, in one
// block from malloc. Every decoder returns one, every encoder and edit takes one.
//
// `PixelImage` is a plain handle, not an owner: the function that returns a new block hands it to the
// caller, who releases it with FreePixels (or passes ownership on, as the view does). Code that needs
// a block only for a while holds it in a `PixelBuffer`.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace brivel {

using Pixel = std::uint32_t;

struct PixelImage {
    Pixel* pixels = nullptr;
    int width = 0;
    int height = 0;

    [[nodiscard]] bool IsNull() const { return pixels == nullptr; }
    [[nodiscard]] std::size_t PixelCount() const {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
};

// The largest block we hand out, in bytes. Pixel indices (y * width + x) and byte sizes are computed
// in 32-bit arithmetic in many places, so width x height x 4 must stay within a signed 32-bit int.
inline constexpr std::size_t kMaxPixelBytes = 0x7FFFFFFF;

// True when a width x height image is allowed: both at least 1 and width x height x 4 <= kMaxPixelBytes.
// The byte size is stored in *bytes when it is.
[[nodiscard]] bool PixelSizeFits(long long width, long long height, std::size_t* bytes = nullptr);

// A new, uninitialised block for width x height pixels, or null when the size is refused or memory
// runs out. Large blocks are advised to use huge pages: the first touch of fresh 4 KiB pages of a
// 100 MB block costs more than decoding a photo into it.
[[nodiscard]] Pixel* AllocatePixels(int width, int height);
// A block of `bytes` in this process (never a shared one), advised to use huge pages like a large
// pixel block; for other large images such as the display's. Freed with std::free; null on failure.
[[nodiscard]] void* AllocateLocalBlock(std::size_t bytes);
// As AllocatePixels, with every byte 0.
[[nodiscard]] Pixel* AllocateZeroedPixels(int width, int height);
// A new image of the given size (null pixels on failure), uninitialised.
[[nodiscard]] PixelImage AllocateImage(int width, int height);
// A copy of an image, or a null image on failure.
[[nodiscard]] PixelImage CopyImage(const PixelImage& image);

void FreePixels(Pixel* pixels);
// Gives all but the first `bytes` of a block back to the system; the block may move (the address to
// use from then on is returned; on failure the block stays as it was). Code that shrinks a block calls
// this, never realloc: a block may be a mapped memory file (see SharedPixelBlocks.h).
[[nodiscard]] void* ShrinkPixels(Pixel* pixels, std::size_t bytes);
inline void FreeImage(PixelImage& image) {
    FreePixels(image.pixels);
    image = PixelImage{};
}

struct PixelFreer {
    void operator()(Pixel* pixels) const { FreePixels(pixels); }
};
// A block owned for a while; release() hands it on.
using PixelBuffer = std::unique_ptr<Pixel, PixelFreer>;

// The colour of a pixel (0xRRGGBB) and its alpha.
constexpr std::uint32_t ColourOf(Pixel pixel) { return pixel & 0x00FFFFFFu; }
constexpr std::uint32_t AlphaOf(Pixel pixel) { return pixel >> 24; }
constexpr Pixel MakePixel(std::uint32_t colour, std::uint32_t alpha) {
    return (colour & 0x00FFFFFFu) | (alpha << 24);
}

}  // namespace brivel
