// LoadJpeg and the JPEG size probe of files on arbitrary bytes.
#include "FileType.h"
#include "FuzzInput.h"
#include "JpegCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brivel;
    // libjpeg fills a cut scan with grey to the last row: a huge frame header only costs time.
    int width = 0, height = 0;
    if (ProbeJpegSizeInMemory(data, size, width, height) && static_cast<long long>(width) * height > (1 << 22))
        return 0;
    fuzz::MemoryFile file(data, size);
    if (!file.ok()) return 0;
    PixelImage image = LoadJpeg(file.path()).image;
    FreeImage(image);
    (void)ProbeJpegSize(file.path(), width, height);
    (void)DetectFileType(file.path());
    return 0;
}
