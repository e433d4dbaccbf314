#pragma once
// Changing the pixel size of an image: the Lanczos-3 resampler of the Resample command and the
// nearest-neighbour resize (the same command's "Use resize instead of resample", and the display at
// zoom factors of 2 and more). Both read the source and return a new block; the source stays as it was.
#include "PixelImage.h"

namespace brivel {

// The largest width or height the resampler accepts.
inline constexpr int kMaxResampleSize = 65536;

// Separable two-pass Lanczos-3: a horizontal pass into a block of newWidth x height pixels, then a
// vertical pass into the result. Every channel (alpha too) is the weighted sum of its taps divided by
// the sum of the weights, truncated toward zero (with a tolerance of about 1e-9 for the rounding of the
// double sums, so that a uniform area keeps its level) and clamped to 0..255. A new size below 1 counts as 1;
// above kMaxResampleSize, or when a block cannot be allocated, the result is null. The same size gives
// an exact copy.
[[nodiscard]] PixelImage ResampleImage(const Pixel* pixels, int width, int height, int newWidth,
                                       int newHeight);

// Each output pixel copies the source pixel trunc(x * sx), trunc(y * sy), where sx = width / newWidth
// and sy = height / newHeight are single-precision quotients and the products are taken in double
// precision. A new size below 1 counts as 1; null when the block cannot be allocated.
[[nodiscard]] PixelImage ResizeNearest(const Pixel* pixels, int width, int height, int newWidth,
                                       int newHeight);

// The Lanczos-3 kernel: 1 at 0, 3 sin(pi x) sin(pi x / 3) / (pi x)^2 for 0 < |x| < 3, else 0.
[[nodiscard]] double Lanczos3(double x);

}  // namespace brivel
