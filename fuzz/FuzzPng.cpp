// LoadPng on arbitrary bytes.
#include "FuzzInput.h"
#include "PngCodec.h"

// Gives each input a file path, since LoadPng reads by path, and frees the resulting image without
// checking whether decoding succeeded.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brivel;
    fuzz::MemoryFile file(data, size);
    if (!file.ok()) return 0;
    PixelImage image = LoadPng(file.path()).image;
    FreeImage(image);
    return 0;
}
