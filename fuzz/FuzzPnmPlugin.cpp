// The portable anymap plug-in's load export on arbitrary bytes. The plug-in's C source is compiled
// into the target (for one format, PNM_FORMAT_PPM or PNM_FORMAT_PGM), so it is instrumented as well.
#include <cstdint>
#include <cstdlib>

#include "FuzzInput.h"

extern "C" void* bvLoadImage(const char* path, int* width, int* height);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const brivel::fuzz::MemoryFile file(data, size);
    if (!file.ok()) return 0;
    int width = 0;
    int height = 0;
    void* pixels = bvLoadImage(file.path().c_str(), &width, &height);
    std::free(pixels);
    return 0;
}
