#pragma once
// AVIF through the outside decoder program `avifdec`: the program folder's copy first, then PATH.
#include "DecodedImage.h"

#include <string>

namespace brivel {

// The decoder program's path, or empty when there is none.
[[nodiscard]] std::string AvifDecoderPath();
[[nodiscard]] bool IsAvifDecoderAvailable();
// Decodes through a temporary PNG in the temporary folder, which is always removed. Null on failure,
// and always null in a process that gave up starting programs.
[[nodiscard]] DecodedImage LoadAvif(const std::string& path);

// A decode worker may start no program: it says so before it decodes, and the process that asked for
// the decode runs avifdec itself when the worker found nothing in a file named .avif.
void GiveUpStartingAvifDecoder();
[[nodiscard]] bool IsNamedAvif(const std::string& path);

}  // namespace brivel
