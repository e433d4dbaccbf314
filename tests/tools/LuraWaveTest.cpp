// LuraWave images: the conversion of the library's packed bitmap, and the whole path through the
// stand-in library the tests build (which reads bitmap files, so ImageMagick makes the images and
// decodes them as the oracle).
#include "LuraWave.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace brivel {
namespace {

// A packed bitmap as the library hands it over: header with the bit count, palette, rows bottom-up
// padded to 4 bytes. Row y (top-down) of a 24-bit image holds pixel x as (x, y, 7); of an 8-bit image
// the index (x + y) % 256, whose palette entry is (index, 255 - index, 3, 0).
std::vector<std::uint8_t> MakeBitmap(int width, int height, int bits) {
    const std::size_t row = bits == 24 ? (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4
                                       : (static_cast<std::size_t>(width) + 3) / 4 * 4;
    const std::size_t pixelsAt = bits == 8 ? 40 + 1024 : 40;
    std::vector<std::uint8_t> block(40, 0);
    block.resize(pixelsAt + row * static_cast<std::size_t>(height), 0xEE);  // the padding holds junk
    block[0] = 40;
    block[14] = static_cast<std::uint8_t>(bits);
    if (bits == 8)
        for (int i = 0; i < 256; ++i) {
            block[40 + 4 * i] = static_cast<std::uint8_t>(i);
            block[41 + 4 * i] = static_cast<std::uint8_t>(255 - i);
            block[42 + 4 * i] = 3;
            block[43 + 4 * i] = 0;
        }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = block.data() + pixelsAt + row * static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            if (bits == 24) {
                out[3 * x] = static_cast<std::uint8_t>(x);
                out[3 * x + 1] = static_cast<std::uint8_t>(y);
                out[3 * x + 2] = 7;
            } else {
                out[x] = static_cast<std::uint8_t>((x + y) % 256);
            }
        }
    }
    return block;
}

Pixel Expected(int x, int y, int bits) {
    if (bits == 24) return static_cast<Pixel>(x) | static_cast<Pixel>(y) << 8 | 7u << 16;
    const auto index = static_cast<Pixel>((x + y) % 256);
    return index | (255 - index) << 8 | 3u << 16;
}

TEST(LuraWaveBitmap, BothDepthsAtOddWidthsAreTurnedTopDownAndUnpadded) {
    for (int bits : {24, 8})
        for (int width : {1, 2, 3, 5, 7, 9}) {
            SCOPED_TRACE("bits " + std::to_string(bits) + " width " + std::to_string(width));
            const int height = 3;
            const std::vector<std::uint8_t> block = MakeBitmap(width, height, bits);
            PixelImage image = PixelsFromLuraWaveBitmap(block.data(), block.size(), width, height);
            ASSERT_FALSE(image.IsNull());
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    EXPECT_EQ(image.pixels[static_cast<std::size_t>(y) * width + x], Expected(x, y, bits))
                        << x << "," << y;
            FreeImage(image);
        }
}

TEST(LuraWaveBitmap, RefusesWhatDoesNotHold) {
    const struct {
        const char* what;
        int width, height, bits;
        int sizeChange;  // bytes added to (or taken from) the exact size
        int headerBits;  // the bit count written into the header, when it differs from `bits`
        bool readable;
    } rows[] = {
        {"exact 24-bit", 3, 2, 24, 0, 0, true},
        {"exact 8-bit", 3, 2, 8, 0, 0, true},
        {"larger block", 3, 2, 24, 100, 0, true},
        // Holds width x height x 3 bytes, but not the padding of the last row.
        {"24-bit rows without their padding", 3, 2, 24, -1, 0, false},
        {"8-bit without its last row", 5, 4, 8, -8, 0, false},
        // A small 8-bit image is larger than width x height x 3 + 40 bytes: the header decides.
        {"small 8-bit image", 2, 2, 8, 0, 0, true},
        {"1 bit per pixel", 3, 2, 24, 0, 1, false},
        {"4 bits per pixel", 3, 2, 24, 0, 4, false},
        {"32 bits per pixel", 3, 2, 24, 0, 32, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::uint8_t> block = MakeBitmap(row.width, row.height, row.bits);
        if (row.headerBits) block[14] = static_cast<std::uint8_t>(row.headerBits);
        const std::size_t size =
            static_cast<std::size_t>(static_cast<long long>(block.size()) + row.sizeChange);
        block.resize(std::max(block.size(), size));
        PixelImage image = PixelsFromLuraWaveBitmap(block.data(), size, row.width, row.height);
        EXPECT_EQ(!image.IsNull(), row.readable);
        if (!image.IsNull() && row.bits == 8) EXPECT_EQ(image.pixels[1], Expected(1, 0, 8));
        FreeImage(image);
    }
    const std::vector<std::uint8_t> block = MakeBitmap(3, 2, 24);
    const std::pair<int, int> sizes[] = {{0, 2}, {3, 0}, {-3, 2}, {INT_MAX, INT_MAX}};
    for (const auto& [width, height] : sizes)
        EXPECT_TRUE(PixelsFromLuraWaveBitmap(block.data(), block.size(), width, height).IsNull()) << width;
    EXPECT_TRUE(PixelsFromLuraWaveBitmap(block.data(), 39, 1, 1).IsNull());
    EXPECT_TRUE(PixelsFromLuraWaveBitmap(nullptr, 1000, 1, 1).IsNull());
}

TEST(LuraWaveLibrary, ReadsBothDepthsThroughTheStandIn) {
    const LuraWaveModule* module = BindLuraWaveModule(BRIVEL_LWF_STANDIN);
    ASSERT_NE(module, nullptr);
    test::TempDir dir;
    // Odd widths, many colours: 24 bits as they are, 8 bits through a palette of more than 16 entries.
    const struct {
        const char* name;
        int bits;
        std::vector<std::string> type;
    } images[] = {{"true.lwf", 24, {"-type", "TrueColor"}}, {"palette.lwf", 8, {"-type", "Palette"}}};
    for (const auto& made : images) {
        SCOPED_TRACE(made.name);
        const std::string path = dir.File(made.name);
        std::vector<std::string> arguments = {"-size",    "9x5", "xc:", "-fx",      "i*20/255",
                                              "-channel", "G",   "-fx", "j*40/255", "+channel"};
        arguments.insert(arguments.end(), made.type.begin(), made.type.end());
        arguments.insert(arguments.end(), {"-compress", "None", "BMP3:" + path});
        ASSERT_EQ(test::RunProgram("/usr/bin/convert", arguments), 0);
        const std::string bytes = test::ReadFile(path);
        ASSERT_GT(bytes.size(), 30u);
        ASSERT_EQ(static_cast<unsigned char>(bytes[28]), made.bits);  // the file really has that depth

        const std::vector<std::uint32_t> oracle = test::ImageMagickBgra(path);
        PixelImage image = ReadLuraWave(module, path);
        ASSERT_FALSE(image.IsNull());
        ASSERT_EQ(image.width, 9);
        ASSERT_EQ(image.height, 5);
        ASSERT_EQ(oracle.size(), image.PixelCount());
        for (std::size_t i = 0; i < oracle.size(); ++i)
            EXPECT_EQ(ColourOf(image.pixels[i]), ColourOf(oracle[i])) << i;
        FreeImage(image);
    }
    EXPECT_TRUE(ReadLuraWave(module, dir.File("missing.lwf")).IsNull());
    EXPECT_TRUE(ReadLuraWave(nullptr, dir.File("true.lwf")).IsNull());
}

TEST(LuraWaveLibrary, BindingNeedsTheFunction) {
    EXPECT_EQ(BindLuraWaveModule("libm.so.6"), nullptr);
    EXPECT_EQ(BindLuraWaveModule("/nonexistent/Lwf.so"), nullptr);
}

}  // namespace
}  // namespace brivel
