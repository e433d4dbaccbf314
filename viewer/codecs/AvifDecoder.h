#pragma once
// AVIF through the outside decoder program `avifdec`: the program folder's copy first, then PATH.
#include "DecodedImage.h"

#include <string>

namespace brivel {

// The decoder program's path, or empty when there is none.
[[nodiscard]] std::string AvifDecoderPath();
[[nodiscard]] bool IsAvifDecoderAvailable();
// Decodes through a temporary PNG in the temporary folder, which is always removed. Null on failure.
[[nodiscard]] DecodedImage LoadAvif(const std::string& path);

}  // namespace brivel
