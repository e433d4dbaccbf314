// The EXIF reader on arbitrary bytes: the marker walk over the whole input, the EXIF block parser on
// the input taken as an APP1 payload, and the orientation reset walking the same structures.
#include "ExifOrientation.h"
#include "ExifReader.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brivel::ExifInfo info;
    (void)brivel::ReadJpegMetadataFromMemory(data, size, info);

    // The input as the payload of one APP1 segment (at most 65533 bytes fit in a segment).
    if (size <= 65533 - 6) {
        std::vector<unsigned char> payload(6 + size);
        std::memcpy(payload.data(), "Exif\0\0", 6);
        if (size) std::memcpy(payload.data() + 6, data, size);
        brivel::ExifInfo block{};
        brivel::ExifReader reader(block);
        (void)reader.ParseExifBlock(payload.data(), payload.size() + 2);
    }

    std::vector<unsigned char> copy(data, data + size);
    (void)brivel::ResetExifOrientation(copy.data(), copy.size());
    return 0;
}
