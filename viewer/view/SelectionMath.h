#pragma once
// The selection's arithmetic between image pixels and view pixels, apart from any window.
#include "ImageRect.h"

#include <optional>

namespace brivel {

// image = integer part of (display / zoom + 0.5); display = integer part of (image x zoom + 0.5).
[[nodiscard]] int DisplayToImage(int display, double zoom);
[[nodiscard]] int ImageToDisplay(int image, double zoom);

// The rectangle of `SetSelection`(top, left, right, bottom), 1-based and inclusive, clamped into a
// width x height image (top and left below 1 become 1, right and bottom beyond the image its edge);
// nothing unless top < bottom and left < right after clamping. Computed in 64 bits, so typed sizes
// of any magnitude clamp instead of wrapping.
[[nodiscard]] std::optional<ImageRect> SelectionFromInclusive(long long top, long long left, long long right,
                                                              long long bottom, int width, int height);

}  // namespace brivel
