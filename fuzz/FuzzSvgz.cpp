// Compressed SVG: the bounded inflate, then the drawing rendered at a small fixed width.
#include "SvgCodec.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text;
    if (!brivel::InflateSvgz(data, size, text)) return 0;
    // A fresh key each time, so every input is parsed rather than served from the cache.
    static unsigned counter = 0;
    brivel::PixelImage image = brivel::RenderSvgData("fuzz" + std::to_string(counter++),
                                                     reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                                     64, 64);
    brivel::FreeImage(image);
    return 0;
}
