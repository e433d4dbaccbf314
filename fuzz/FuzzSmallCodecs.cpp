// The small codecs on arbitrary bytes. One source, one target per codec (FUZZ_ICO, FUZZ_BGRA, FUZZ_QOI).
#include "BgraCodec.h"
#include "IcoCodec.h"
#include "QoiCodec.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#if defined(FUZZ_ICO)
    brivel::PixelImage image = brivel::DecodeIco(data, size);
#elif defined(FUZZ_BGRA)
    brivel::PixelImage image = brivel::DecodeBgra(data, size);
#elif defined(FUZZ_QOI)
    brivel::PixelImage image = brivel::DecodeQoi(data, size);
#endif
    brivel::FreeImage(image);
    return 0;
}
