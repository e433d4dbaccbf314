/*
 * Answers questions about a whole image by walking its pixels as one contiguous run. The whitening
 * pass first runs the alpha test and leaves an image without varying alpha untouched. The colour
 * count uses a temporary bit set, which it frees before returning.
 */
#include "ImageHelpers.h"

#include <bit>
#include <cstdint>
#include <cstdlib>

namespace brivel {

bool HasVaryingAlpha(const Pixel* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return false;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::uint32_t first = AlphaOf(pixels[0]);
    // A first alpha of 128 settles it at once, even if the whole image shares it.
    if (first != 0 && first != 255) return true;
    for (std::size_t i = 1; i < count; ++i)
        if (AlphaOf(pixels[i]) != first) return true;
    return false;
}

Pixel* WhitenTransparent(Pixel* pixels, int width, int height) {
    if (!HasVaryingAlpha(pixels, width, height)) return pixels;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The OR fills the three colour bytes and keeps alpha 0, so 0x00000000 becomes 0x00FFFFFF.
    for (std::size_t i = 0; i < count; ++i)
        if (AlphaOf(pixels[i]) == 0) pixels[i] |= 0x00FFFFFFu;
    return pixels;
}

int CountDistinctColours(const Pixel* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return 0;
    constexpr std::size_t kWords = (1u << 24) / 64;
    auto* seen = static_cast<std::uint64_t*>(std::calloc(kWords, sizeof(std::uint64_t)));
    if (!seen) return -1;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::uint32_t previous = ColourOf(pixels[0]) ^ 1u;  // differs from the first pixel
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t colour = ColourOf(pixels[i]);
        if (colour == previous) continue;  // runs of one colour are common and cost nothing
        previous = colour;
        // One bit stands for one colour: 0x000041 is 65, which sets bit 1 of word 1.
        seen[colour >> 6] |= std::uint64_t{1} << (colour & 63);
    }
    int distinct = 0;
    for (std::size_t i = 0; i < kWords; ++i) distinct += std::popcount(seen[i]);
    std::free(seen);
    return distinct;
}

}  // namespace brivel
