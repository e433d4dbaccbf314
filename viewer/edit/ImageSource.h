#pragma once
// How an operation that takes pixels from another file (join, alpha from an image) gets them: the
// viewer passes its general loader; tests pass their own. Returns a block the caller owns, or null.
#include "PixelImage.h"

#include <functional>

namespace brivel {

using ImageFileLoader = std::function<PixelImage(const char* path)>;

// Texts the view shows in a message box (error icon) when such an operation refuses.
inline constexpr const char* kCouldNotLoadImage = "Could not load image";
inline constexpr const char* kDimensionsDoNotMatch = "Image dimensions do not match";

}  // namespace brivel
