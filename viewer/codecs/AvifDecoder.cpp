#include "AvifDecoder.h"

namespace brivel {
std::string AvifDecoderPath() { return {}; }
bool IsAvifDecoderAvailable() { return false; }
PixelImage LoadAvif(const std::string&) { return {}; }
}  // namespace brivel
