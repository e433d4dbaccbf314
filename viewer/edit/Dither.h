#pragma once
// Turning the image into pure black and white by one of five methods: the image is reduced to its
// luminance, then each pixel is decided black or white in row order, left to right in every row, the
// three error-diffusion methods spreading each decision's error to the pixels not yet decided.
#include "EditResult.h"

namespace brivel {

// The method codes of the Dither submenu.
enum class DitherMethod { FloydSteinberg = 0, Ordered = 1, Burkes = 2, Stucki = 3, Threshold = 4 };

// A new block of the same size: blue, green and red 255 for white, 0 for black, alpha 0 everywhere. The
// source is only read. Null when a block cannot be allocated.
[[nodiscard]] PixelImage DitherImage(const Pixel* pixels, int width, int height, DitherMethod method);

// Replaces the image by its dithering; the colour image comes back as undo. Out of memory leaves the
// image as it was.
[[nodiscard]] EditResult Dither(PixelImage& image, DitherMethod method);

}  // namespace brivel
