#include "QoiCodec.h"

namespace brivel {
PixelImage LoadQoi(const std::string&) { return {}; }
PixelImage DecodeQoi(const std::uint8_t*, std::size_t) { return {}; }
const char* SaveQoi(const PixelImage&, const std::string&) { return "Couldn't write/encode file"; }
}  // namespace brivel
