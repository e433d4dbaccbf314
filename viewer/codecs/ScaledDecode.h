#pragma once
// Decoding straight to a smaller picture, for thumbnails: the codecs that can scale while they
// decode do a fraction of the work of a full decode followed by a resample. These sit beside the full
// decoders and share nothing with them but the libraries; they read no global state.
#include <cstddef>
#include <cstdint>

#include "PixelImage.h"

namespace brivel {

// The DCT scale M (for M/8) libjpeg-turbo is asked for: the smallest M in 1..8 whose output's longer
// side, ceil(longer * M / 8), is still at least `longest`; 8 when even the full size is smaller.
[[nodiscard]] int JpegScaleEighths(int width, int height, int longest);

// A JPEG in memory decoded at the scale JpegScaleEighths picks for its size, so the result's longer
// side is at least `longest` (or the full size when the image is smaller) and at most twice the
// smallest such size. Blue, green, red with alpha 255. Null for CMYK and YCCK files, for anything the
// library rejects, and when `longest` is below 1. The full size goes to `fullWidth` and `fullHeight`
// when given, so that a caller can keep the file's own aspect ratio rather than the rounded one.
[[nodiscard]] PixelImage DecodeJpegScaled(const std::uint8_t* data, std::size_t size, int longest,
                                          int* fullWidth = nullptr, int* fullHeight = nullptr);

// The size in a JPEG file's header, read without decoding; false when the header is not readable.
[[nodiscard]] bool JpegCanvasSize(const std::uint8_t* data, std::size_t size, int& width, int& height);

// The canvas size of a WebP file in memory; false when it is not one.
[[nodiscard]] bool WebpCanvasSize(const std::uint8_t* data, std::size_t size, int& width, int& height);

// A still WebP in memory decoded and scaled by libwebp to exactly width x height (blue, green, red,
// alpha). Null for animations, damaged files and sizes below 1.
[[nodiscard]] PixelImage DecodeWebpScaled(const std::uint8_t* data, std::size_t size, int width, int height);

}  // namespace brivel
