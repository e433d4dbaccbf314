// LoadJpeg and the JPEG size probe of files on arbitrary bytes.
#include "FileType.h"
#include "FuzzInput.h"
#include "JpegCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brivel;
    fuzz::MemoryFile file(data, size);
    if (!file.ok()) return 0;
    PixelImage image = LoadJpeg(file.path());
    FreeImage(image);
    int width = 0, height = 0;
    (void)ProbeJpegSize(file.path(), width, height);
    (void)DetectFileType(file.path());
    return 0;
}
