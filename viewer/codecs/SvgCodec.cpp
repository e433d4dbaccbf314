#include "SvgCodec.h"

namespace brivel {
PixelImage LoadSvg(const std::string&, int, int) { return {}; }
PixelImage LoadSvgz(const std::string&, int, int) { return {}; }
bool InflateSvgz(const std::uint8_t*, std::size_t, std::string&) { return false; }
int SvgDrawingsParsed() { return 0; }
}  // namespace brivel
