// The load function of one of Brivel's image plug-ins (the codec the target is linked with) on
// arbitrary bytes, read through a path as the viewer hands it over.
#include <cstdint>

#include "FuzzInput.h"
#include "PluginCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const brivel::fuzz::MemoryFile file(data, size);
    if (!file.ok()) return 0;
    brivel::PixelImage image = brivel::plugin::LoadFile(file.path().c_str());
    brivel::FreeImage(image);
    return 0;
}
