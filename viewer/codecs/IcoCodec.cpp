#include "IcoCodec.h"

namespace brivel {
PixelImage LoadIco(const std::string&) { return {}; }
PixelImage DecodeIco(const std::uint8_t*, std::size_t) { return {}; }
const char* SaveIco(const PixelImage&, const std::string&) { return "Could not write file"; }
bool ProbeIcon(const std::string&, int&, int&, int&) { return false; }
bool ProbeBmp(const std::string&, BmpFileHeader&, BmpInfoHeader&) { return false; }
}  // namespace brivel
