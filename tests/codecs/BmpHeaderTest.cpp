// The BMP header check that refuses bitmaps whose header promises more pixels than the file holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "BmpHeader.h"

namespace brivel {
namespace {

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A 54-byte header (file header and BITMAPINFOHEADER) with pixel data from byte 54.
std::vector<std::uint8_t> Header(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t compression) {
    std::vector<std::uint8_t> bytes(54, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 10, 54);
    Put32(bytes, 14, 40);
    Put32(bytes, 18, static_cast<std::uint32_t>(width));
    Put32(bytes, 22, static_cast<std::uint32_t>(height));
    bytes[26] = 1;
    bytes[28] = static_cast<std::uint8_t>(bits);
    bytes[29] = static_cast<std::uint8_t>(bits >> 8);
    Put32(bytes, 30, compression);
    return bytes;
}

TEST(BmpHeader, RefusesUncompressedRowsTheFileDoesNotHold) {
    struct Case {
        const char* name;
        std::int32_t width, height;
        std::uint16_t bits;
        std::uint32_t compression;
        std::int64_t fileSize;
        BmpHeaderVerdict verdict;
    };
    const Case cases[] = {
        // 3 x 2 at 24 bits: rows of 12 bytes (9 padded), 24 bytes of pixels.
        {"exactly full", 3, 2, 24, 0, 54 + 24, BmpHeaderVerdict::Plausible},
        {"one byte short", 3, 2, 24, 0, 54 + 23, BmpHeaderVerdict::MissingPixels},
        {"top-down rows", 3, -2, 24, 0, 54 + 24, BmpHeaderVerdict::Plausible},
        {"top-down, short", 3, -2, 24, 0, 54 + 12, BmpHeaderVerdict::MissingPixels},
        // The bomb: 127 x 4,194,304 at 32 bits in 119 bytes.
        {"bomb", 127, 4194304, 32, 0, 119, BmpHeaderVerdict::MissingPixels},
        {"bit fields", 4, 4, 32, 3, 54 + 63, BmpHeaderVerdict::MissingPixels},
        {"1 bit per pixel", 33, 1, 1, 0, 54 + 8, BmpHeaderVerdict::Plausible},
        // Run-length rows can be far smaller than the image: not this check's to judge.
        {"RLE8", 10000, 10000, 8, 1, 200, BmpHeaderVerdict::Plausible},
        {"largest width", 0x7FFFFFFF, 0x7FFFFFFF, 64, 0, 1000, BmpHeaderVerdict::MissingPixels},
        {"data offset past the end", 1, 1, 24, 0, 40, BmpHeaderVerdict::MissingPixels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> header = Header(c.width, c.height, c.bits, c.compression);
        EXPECT_EQ(CheckBmpHeader(header.data(), header.size(), c.fileSize), c.verdict);
    }
}

TEST(BmpHeader, LeavesOtherFilesAndShortStartsAlone) {
    std::vector<std::uint8_t> header = Header(3, 2, 24, 0);
    EXPECT_EQ(CheckBmpHeader(header.data(), 10, 1 << 20), BmpHeaderVerdict::NotBmp);
    header[0] = 'P';
    EXPECT_EQ(CheckBmpHeader(header.data(), header.size(), 54), BmpHeaderVerdict::NotBmp);
    header = Header(3, 2, 24, 0);
    Put32(header, 14, 7);  // an information header of no known size
    EXPECT_EQ(CheckBmpHeader(header.data(), header.size(), 54), BmpHeaderVerdict::NotBmp);
    EXPECT_EQ(CheckBmpHeader(nullptr, 0, 0), BmpHeaderVerdict::NotBmp);
}

}  // namespace
}  // namespace brivel
