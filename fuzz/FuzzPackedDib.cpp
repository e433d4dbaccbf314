// The packed bitmap that reaches the optimiser module from another program.
#include "PackedDib.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brivel::PixelImage image = brivel::ReadPackedDib(data, size);
    brivel::FreeImage(image);
    return 0;
}
