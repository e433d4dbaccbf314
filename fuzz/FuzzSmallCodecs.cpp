// The small codecs on arbitrary bytes. One source, one target per codec (FUZZ_ICO, FUZZ_BGRA, FUZZ_QOI),
// and the BMP header check (FUZZ_BMP_HEADER), which reads sizes and offsets from outside bytes.
#include "BgraCodec.h"
#include "BmpHeader.h"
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
#elif defined(FUZZ_BMP_HEADER)
    // The file's length is taken from the input too, so that lengths below and above the header occur.
    const std::int64_t fileSize = size >= 8 ? static_cast<std::int64_t>(data[size - 1]) << 24 | data[size - 2] << 8 : 0;
    (void)brivel::CheckBmpHeader(data, size, fileSize);
    brivel::PixelImage image;
#endif
    brivel::FreeImage(image);
    return 0;
}
