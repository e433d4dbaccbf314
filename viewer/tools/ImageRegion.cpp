/*
 * Settles which rectangle of an image to work on and copies such a rectangle into a block of its
 * own, which the caller has to free.
 */
#include "ImageRegion.h"

#include <cstddef>
#include <cstring>

namespace brivel {

ImageRect RegionToRead(const PixelImage& image, const std::optional<ImageRect>& selection) {
    const ImageRect whole{0, 0, image.width, image.height};
    if (!selection) return whole;
    return ClampToImage(*selection, image.width, image.height).value_or(whole);
}

PixelImage CopyRegion(const PixelImage& image, const ImageRect& region) {
    PixelImage copy = AllocateImage(region.Width(), region.Height());
    if (copy.IsNull()) return copy;
    const std::size_t rowBytes = static_cast<std::size_t>(region.Width()) * sizeof(Pixel);
    for (int y = 0; y < region.Height(); ++y) {
        // Rows are stepped by the image's width, not the region's: with width 100, left 10 and top
        // 5, row 2 starts at pixel 7 * 100 + 10 = 710.
        const Pixel* from = image.pixels +
                            static_cast<std::size_t>(region.top + y) * static_cast<std::size_t>(image.width) +
                            static_cast<std::size_t>(region.left);
        std::memcpy(copy.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(region.Width()),
                    from, rowBytes);
    }
    return copy;
}

}  // namespace brivel
