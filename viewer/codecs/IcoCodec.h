#pragma once
// Windows icons: the first image of an icon file (uncompressed 1, 4, 8, 24 or 32 bits with its mask),
// a one-image writer with the smallest bit depth that holds the colours, and the icon and BMP header
// probes of the properties report.
#include "PixelImage.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace brivel {

[[nodiscard]] PixelImage LoadIco(const std::string& path);
[[nodiscard]] PixelImage DecodeIco(const std::uint8_t* data, std::size_t size);
// The caller keeps width and height within 1..255. Null on success, else "Out of memory" or
// "Could not write file".
[[nodiscard]] const char* SaveIco(const PixelImage& image, const std::string& path);

// The directory's image count and the first image's planes and bit count (from its info header).
[[nodiscard]] bool ProbeIcon(const std::string& path, int& count, int& planes, int& bitCount);

struct BmpFileHeader {
    std::uint16_t type = 0;  // "BM"
    std::uint32_t size = 0;
    std::uint16_t reserved1 = 0, reserved2 = 0;
    std::uint32_t offBits = 0;
};
struct BmpInfoHeader {
    std::uint32_t size = 0;
    std::int32_t width = 0, height = 0;
    std::uint16_t planes = 0, bitCount = 0;
    std::uint32_t compression = 0, sizeImage = 0;
    std::int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;
    std::uint32_t clrUsed = 0, clrImportant = 0;
};
// The 14-byte file header and the 40-byte info header; true when the file starts with "BM".
[[nodiscard]] bool ProbeBmp(const std::string& path, BmpFileHeader& fileHeader, BmpInfoHeader& infoHeader);

}  // namespace brivel
