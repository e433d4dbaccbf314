#pragma once
// The pixel filters: the four 3 x 3 convolutions, pixelation of the selection, inversion of the outer
// frame, negative, grayscale and black and white with an automatic threshold. None changes the size.
// All of them change blue, green and red only; every pixel keeps its alpha byte.
//
// Undo, as each returns it: the convolutions build a new block and hand the old one back; pixelate,
// negative, grayscale and black and white save a copy first; the outline records nothing (running it
// again restores the image). Out of memory leaves the image as it was.
#include "Convolve.h"
#include "EditResult.h"
#include "ImageRect.h"

#include <cstdint>
#include <optional>

namespace brivel {

// The luminance (R + 2G + B) / 4 of a pixel, 0..255.
[[nodiscard]] constexpr int Luminance(Pixel p) {
    return static_cast<int>(((p >> 16) & 255) + 2 * ((p >> 8) & 255) + (p & 255)) / 4;
}

// Replaces the image by its convolution with `kernel`; the old block comes back as undo.
[[nodiscard]] EditResult ApplyKernel(PixelImage& image, const Kernel3x3& kernel);
[[nodiscard]] inline EditResult Sharpen(PixelImage& image) { return ApplyKernel(image, kSharpenKernel); }
[[nodiscard]] inline EditResult SharpenMore(PixelImage& image) { return ApplyKernel(image, kSharpenMoreKernel); }
[[nodiscard]] inline EditResult Soften(PixelImage& image) { return ApplyKernel(image, kSoftenKernel); }
[[nodiscard]] inline EditResult Blur(PixelImage& image) { return ApplyKernel(image, kBlurKernel); }

// The block size of Pixelate: max(width, height) / 80, at least 8.
[[nodiscard]] int PixelateBlockSize(int width, int height);

// Every pixel of the selection (clamped into the image, and then kept off the outermost row and column
// on every side) becomes the pixel at the top-left corner of its block, blocks aligned to the image
// origin. Nothing happens without a selection or when the clamped area is empty. The caller clears the
// selection afterwards.
[[nodiscard]] EditResult Pixelate(PixelImage& image, const std::optional<ImageRect>& selection);

// Inverts the colour of the outer frame: the first row, then the first and last pixel of every row in
// between (the same pixel twice in a one-pixel-wide image), then the last row when there is more than one.
EditResult OutlineFrame(PixelImage& image);

[[nodiscard]] EditResult Negative(PixelImage& image);
[[nodiscard]] EditResult Grayscale(PixelImage& image);
// White where the luminance is at least AutoThreshold, black elsewhere.
[[nodiscard]] EditResult BlackAndWhite(PixelImage& image);

// The luminance threshold of Black and White (0..255), chosen from the luminance histogram: for each
// split t the value V(t) is the sum over the two classes 0..t and t+1..255 of (variance^2 x class count /
// pixel count); the threshold is the largest t whose V(t) equals the second smallest of V(1)..V(252),
// with V(254) = V(255) = 0.
[[nodiscard]] int AutoThreshold(const Pixel* pixels, int width, int height);

}  // namespace brivel
