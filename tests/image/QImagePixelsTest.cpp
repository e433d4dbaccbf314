/*
 * Checks the conversion from a QImage to the program's own 32-bit pixels, format by format. Each
 * test writes known values into a small QImage, converts it and compares the resulting numbers.
 * Every successful conversion hands back a buffer that the caller frees, also before the variable
 * is reused.
 */
#include "QImagePixels.h"

#include <QImage>
#include <gtest/gtest.h>

namespace brivel {
namespace {

TEST(QImagePixelsTest, FormatsByDepth) {
    QImage argb(2, 1, QImage::Format_ARGB32);
    argb.setPixel(0, 0, 0x80112233);
    argb.setPixel(1, 0, 0xFF445566);
    PixelImage image = PixelImageFromQImage(argb);
    ASSERT_FALSE(image.IsNull());
    EXPECT_EQ(image.pixels[0], 0x80112233u);  // 32-bit rows as they are
    EXPECT_EQ(image.pixels[1], 0xFF445566u);
    FreeImage(image);

    QImage rgb(1, 2, QImage::Format_RGB888);
    rgb.setPixel(0, 0, qRgb(0x11, 0x22, 0x33));
    rgb.setPixel(0, 1, qRgb(0xAA, 0xBB, 0xCC));
    image = PixelImageFromQImage(rgb);
    ASSERT_FALSE(image.IsNull());
    EXPECT_EQ(image.pixels[0], 0x00112233u);  // 24-bit rows: colour kept, alpha 0
    EXPECT_EQ(image.pixels[1], 0x00AABBCCu);
    FreeImage(image);
}

TEST(QImagePixelsTest, SixteenBitComponentsWidenToFullRange) {
    QImage rgb555(3, 1, QImage::Format_RGB555);
    auto* words = reinterpret_cast<quint16*>(rgb555.scanLine(0));
    words[0] = 0x7FFF;                          // white
    words[1] = 0x0000;                          // black
    // Five bits widen as 31 to 0xFF, 16 to 0x84 and 1 to 0x08. Shifting left by 3 alone would
    // leave white at 0xF8.
    words[2] = (31 << 10) | (16 << 5) | 1;      // full red, middle green, faint blue
    PixelImage image = PixelImageFromQImage(rgb555);
    ASSERT_FALSE(image.IsNull());
    EXPECT_EQ(image.pixels[0], 0x00FFFFFFu);
    EXPECT_EQ(image.pixels[1], 0x00000000u);
    EXPECT_EQ(image.pixels[2], 0x00FF8408u);
    FreeImage(image);

    // Here green has six bits, so its largest value is 63 instead of 31 and must reach 0xFF as
    // well.
    QImage rgb565(1, 1, QImage::Format_RGB16);
    *reinterpret_cast<quint16*>(rgb565.scanLine(0)) = 0xFFFF;
    image = PixelImageFromQImage(rgb565);
    ASSERT_FALSE(image.IsNull());
    EXPECT_EQ(image.pixels[0], 0x00FFFFFFu);
    FreeImage(image);
}

TEST(QImagePixelsTest, HonoursRowPaddingOfTheSource) {
    QImage rgb(3, 2, QImage::Format_RGB888);  // 9-byte rows padded to 12
    // Without padding the test would prove nothing, so this is required first.
    ASSERT_GT(rgb.bytesPerLine(), 9);
    rgb.setPixel(2, 1, qRgb(1, 2, 3));
    PixelImage image = PixelImageFromQImage(rgb);
    ASSERT_FALSE(image.IsNull());
    // Pixel (2, 1) lands at 1 x 3 + 2 = 5. Its source bytes start at 12 + 6 = 18; a reader
    // assuming packed rows would look at 15, the pixel before it.
    EXPECT_EQ(image.pixels[5], 0x00010203u);
    FreeImage(image);
}

// Refusal is reported as a null image, which leaves nothing to free.
TEST(QImagePixelsTest, RefusesEightBitsOrFewerAndNull) {
    EXPECT_TRUE(PixelImageFromQImage(QImage()).IsNull());
    EXPECT_TRUE(PixelImageFromQImage(QImage(4, 4, QImage::Format_Indexed8)).IsNull());
    EXPECT_TRUE(PixelImageFromQImage(QImage(4, 4, QImage::Format_Grayscale8)).IsNull());
    EXPECT_TRUE(PixelImageFromQImage(QImage(4, 4, QImage::Format_Mono)).IsNull());
}

}  // namespace
}  // namespace brivel
