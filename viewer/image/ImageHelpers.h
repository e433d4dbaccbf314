#pragma once
// Small operations on whole images that several parts of the viewer share.
#include "PixelImage.h"

namespace brivel {

// True when the alpha bytes carry information: the first alpha is neither 0 nor 255, or some later
// pixel's alpha differs from the first. Images uniformly 0 or uniformly 255 have no meaningful alpha
// (several decoders leave 0 in images without transparency).
[[nodiscard]] bool HasVaryingAlpha(const Pixel* pixels, int width, int height);

// When the alpha varies, every fully transparent pixel becomes white (alpha kept), so that images
// whose transparent areas hold black look right where alpha is ignored. Returns `pixels`.
Pixel* WhitenTransparent(Pixel* pixels, int width, int height);

// The number of distinct 0xRRGGBB values (alpha ignored); 0 for an empty image, -1 when the 2 MiB
// bit set cannot be allocated.
[[nodiscard]] int CountDistinctColours(const Pixel* pixels, int width, int height);

}  // namespace brivel
