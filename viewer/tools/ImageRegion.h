#pragma once
// The part of the shown image that barcode reading and OCR work on: the selection, clipped to the
// image, or the whole image when there is none.
#include "ImageRect.h"
#include "PixelImage.h"

#include <optional>

namespace brivel {

// The selection clipped to the image; the whole image without a selection or when the selection lies
// entirely outside it. An empty image gives an empty rectangle.
[[nodiscard]] ImageRect RegionToRead(const PixelImage& image, const std::optional<ImageRect>& selection);

// A new block holding a copy of `region` of the image (which must lie inside it); null when the memory
// cannot be had.
[[nodiscard]] PixelImage CopyRegion(const PixelImage& image, const ImageRect& region);

}  // namespace brivel
