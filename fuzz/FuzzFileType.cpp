// Detection and the JPEG size probe on arbitrary bytes; the extension comes from the first byte so
// that every branch of the extension rules is reached.
#include "FileType.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const kNames[] = {"a.webp", "a.jpg", "a.gif", "a.png", "a.bmp", "a.ico", "a.lwf",
                                         "a.avif", "a.qoi", "a.mp4", "a.webm", "a.tga", "noext", "A.JPEG"};
    const std::string name = size ? kNames[data[0] % (sizeof kNames / sizeof *kNames)] : "x";
    (void)brivel::ClassifyFileStart(data, size, name);
    int width = 0, height = 0;
    (void)brivel::ProbeJpegSizeInMemory(data, size, width, height);
    return 0;
}
