#pragma once
// The 3 x 3 convolution behind Sharpen, Sharpen More, Soften and Blur (and the sharpening after a
// resample).
#include "PixelImage.h"

namespace brivel {

struct Kernel3x3 {
    int weights[9];  // row by row, top-left first
    int divisor;
};

inline constexpr Kernel3x3 kSharpenKernel{{-1, -1, -1, -1, 20, -1, -1, -1, -1}, 12};
inline constexpr Kernel3x3 kSharpenMoreKernel{{-1, -1, -1, -1, 12, -1, -1, -1, -1}, 4};
inline constexpr Kernel3x3 kSoftenKernel{{1, 1, 1, 1, 14, 1, 1, 1, 1}, 22};
inline constexpr Kernel3x3 kBlurKernel{{1, 1, 1, 1, 1, 1, 1, 1, 1}, 9};

// A new block in which blue, green and red of every pixel are the weighted sum over its 3 x 3
// neighbourhood (coordinates outside the image replaced by the nearest inside), divided by the divisor
// truncating toward zero and clamped to 0..255; alpha is copied from the same pixel. Null when the block
// cannot be allocated or the divisor is 0.
[[nodiscard]] PixelImage Convolve3x3(const Kernel3x3& kernel, const Pixel* pixels, int width, int height);

}  // namespace brivel
