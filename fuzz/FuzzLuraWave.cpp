// The conversion of the LuraWave library's bitmap block on arbitrary bytes: the first four bytes
// give the width and height the library would report (16 bits each), the rest is the block.
#include "LuraWave.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const int width = data[0] | data[1] << 8;
    const int height = data[2] | data[3] << 8;
    brivel::PixelImage image = brivel::PixelsFromLuraWaveBitmap(data + 4, size - 4, width, height);
    brivel::FreeImage(image);
    return 0;
}
