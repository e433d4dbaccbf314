/*
 * Turns a packed bitmap held in memory into a newly allocated 32-bit image. The header fields are
 * decoded first, unsupported layouts are refused, and the rows are proved to lie inside the block
 * before anything is allocated. That order matters, because the copy loop at the end does no
 * bounds checks of its own.
 */
#include "PackedDib.h"

namespace brivel {
namespace {

constexpr std::size_t kMinimumHeader = 40;

// Built byte by byte, lowest first, so neither the alignment of the block nor the host's byte
// order matters.
std::uint32_t U32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

}  // namespace

PixelImage ReadPackedDib(const std::uint8_t* bytes, std::size_t size) {
    if (!bytes || size < kMinimumHeader) return {};
    // Held in 64 bits, like the palette count, so that adding the two below cannot wrap.
    const std::uint64_t headerSize = U32(bytes);
    const auto width = static_cast<std::int32_t>(U32(bytes + 4));
    const auto storedHeight = static_cast<std::int32_t>(U32(bytes + 8));
    const int planes = U16(bytes + 12);
    const int bitsPerPixel = U16(bytes + 14);
    const std::uint32_t compression = U32(bytes + 16);
    const std::uint64_t paletteEntries = U32(bytes + 32);
    if (headerSize < kMinimumHeader || planes != 1 || compression != 0) return {};
    if (bitsPerPixel != 24 && bitsPerPixel != 32) return {};
    // The height's sign gives the row order; its size is checked in 64 bits (-2^31 has no positive).
    const std::int64_t height = storedHeight < 0 ? -static_cast<std::int64_t>(storedHeight) : storedHeight;
    if (!PixelSizeFits(width, height)) return {};

    // The rows start after the header and any palette; both come from the block and may be anything.
    const std::uint64_t rowsStart = headerSize + paletteEntries * 4;
    if (rowsStart > size) return {};
    // Rows are padded to four bytes: 5 pixels of 24 bits give (120 + 31) / 32 * 4 = 16 bytes, 15
    // of them used.
    const std::uint64_t stride =
        (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitsPerPixel) + 31) / 32 * 4;
    // Dividing the space left avoids a product of stride and height that could overflow.
    if (stride > (size - rowsStart) / static_cast<std::uint64_t>(height)) return {};

    PixelImage image = AllocateImage(width, static_cast<int>(height));
    if (image.IsNull()) return image;
    const bool bottomUp = storedHeight > 0;
    const int bytesPerPixel = bitsPerPixel / 8;
    for (std::int64_t r = 0; r < height; ++r) {
        // With three bottom-up rows, output row 0 comes from stored row 2.
        const std::int64_t stored = bottomUp ? height - 1 - r : r;
        const std::uint8_t* from = bytes + rowsStart + static_cast<std::uint64_t>(stored) * stride;
        Pixel* to = image.pixels + static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
        for (std::int32_t x = 0; x < width; ++x, from += bytesPerPixel)
            to[x] =
                0xFF000000u | static_cast<Pixel>(from[2]) << 16 | static_cast<Pixel>(from[1]) << 8 | from[0];
    }
    return image;
}

}  // namespace brivel
