#pragma once
// The display scaler for zoom factors below 2: integer arithmetic with 8 fractional bits, three cases
// tried in this order.
//  - Exactly half size: each output pixel is the mean of its 2 x 2 source block, all four channels,
//    (a + b + c + d) >> 2.
//  - Enlarging in both directions: bilinear interpolation, alpha 0.
//  - Otherwise (reducing in at least one direction): area averaging over the source span of each output
//    pixel, alpha 0.
// The source stays as it was; the result is a new block, null when it cannot be allocated. The column
// tables are kept per thread between calls, so the view's repeated scaling allocates nothing new.
#include "PixelImage.h"

namespace brivel {

[[nodiscard]] PixelImage ScaleForDisplay(const Pixel* pixels, int width, int height, int newWidth, int newHeight);

// The right shift applied to each cell weight of the area average so that the 32-bit sums of a span
// cannot overflow: ceil(log2 e), at most 15, where
// e = ((height / newHeight + 1) * (width / newWidth + 1)) * 2^24 / 4294967040 in single precision
// (the two size quotients are integer quotients); 0 when e <= 1.
[[nodiscard]] int DisplayGuardShift(int width, int height, int newWidth, int newHeight);

}  // namespace brivel
