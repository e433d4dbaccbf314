#include "BgraCodec.h"

namespace brivel {
PixelImage LoadBgra(const std::string&) { return {}; }
PixelImage DecodeBgra(const std::uint8_t*, std::size_t, bool*) { return {}; }
const char* SaveBgra(const PixelImage&, const std::string&) { return "Could not write file"; }
}  // namespace brivel
