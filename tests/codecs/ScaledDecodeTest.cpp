// The scaled JPEG and WebP decodes of the thumbnails against the libraries' own tools: djpeg -scale
// and dwebp -scale run the same code paths, so the pixels must agree exactly.
#include "OracleImages.h"
#include "ScaledDecode.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace brivel {
namespace {

using test::RgbaImage;

// Tests the choice of a JPEG scale as plain arithmetic first, then the decoders that depend on
// such sizes. The decoding tests write a generated picture to a temporary folder, encode it with a
// command line tool, and decode the same file in memory and with the library's tool, allowing no
// difference in any channel compared. The JPEG test hands djpeg the scale that JpegScaleEighths
// picks, so the table of the first test underpins it. Decoded images are freed by hand after their
// last check.
std::vector<std::uint8_t> Bytes(const std::string& path) {
    const std::string text = test::ReadFile(path);
    return {text.begin(), text.end()};
}

TEST(JpegScaleTest, SmallestScaleThatStillCoversTheSize) {
    struct Case {
        int width, height, longest, eighths;
    };
    // The expected value is the smallest n for which ceil(longer side * n / 8) reaches the wanted
    // size, or 8 when none does.
    const Case cases[] = {
        {6000, 4000, 256, 1},  // 750 >= 256
        {4000, 6000, 256, 1},  // the longer side counts, whichever it is
        {1000, 500, 256, 3},   // 250 < 256 <= 375
        {1000, 500, 1000, 8},  // only the full size reaches it
        {300, 200, 1000, 8},   // smaller than asked: full size, never more
        {2048, 10, 256, 1},    // 256 exactly
        {2047, 10, 256, 1},    // the library rounds up: ceil(2047 / 8) = 256
        {2040, 10, 256, 2},    // 255 is one short
        {9, 9, 2, 1},          // ceil(9 / 8) = 2
        {9, 9, 3, 2},          // ceil(18 / 8) = 3
        {9, 9, 4, 3},          // ceil(27 / 8) = 4
    };
    for (const auto& c : cases)
        EXPECT_EQ(JpegScaleEighths(c.width, c.height, c.longest), c.eighths)
            << c.width << "x" << c.height << " " << c.longest;
}

TEST(ScaledDecodeTest, JpegMatchesDjpegAtTheChosenScale) {
    if (!test::HasTool("/usr/bin/cjpeg") || !test::HasTool("/usr/bin/djpeg"))
        GTEST_SKIP() << "cjpeg or djpeg missing";
    test::TempDir dir;
    // Odd sizes: partial MCUs, and sizes that do not divide by the scale.
    test::WritePpm(dir.File("in.ppm"), test::MakePhotoLike(803, 417, false, 3));
    ASSERT_TRUE(
        test::Tool("/usr/bin/cjpeg", {"-quality", "90", "-outfile", dir.File("x.jpg"), dir.File("in.ppm")}));
    // A second file with one component and several scans, so the grey and progressive paths of the
    // decoder are compared too.
    ASSERT_TRUE(test::Tool(
        "/usr/bin/cjpeg", {"-grayscale", "-progressive", "-outfile", dir.File("g.jpg"), dir.File("in.ppm")}));
    // For a width of 803 these sizes pick 1, 1, 3, 7 and 8 eighths: 256 needs 3, since 2 gives 201
    // and 3 gives 302.
    for (const std::string name : {"x.jpg", "g.jpg"})
        for (const int longest : {64, 100, 256, 700, 2000}) {
            const std::vector<std::uint8_t> bytes = Bytes(dir.File(name));
            PixelImage image = DecodeJpegScaled(bytes.data(), bytes.size(), longest);
            ASSERT_FALSE(image.IsNull()) << name << " " << longest;
            const int eighths = JpegScaleEighths(803, 417, longest);
            // Adding 7 before the division rounds up as the library does: at 3 eighths (2409 + 7)
            // / 8 = 302 wide and (1251 + 7) / 8 = 157 high.
            EXPECT_EQ(image.width, (803 * eighths + 7) / 8) << longest;
            EXPECT_EQ(image.height, (417 * eighths + 7) / 8) << longest;
            ASSERT_TRUE(test::Tool("/usr/bin/djpeg", {"-scale", std::to_string(eighths) + "/8", "-outfile",
                                                      dir.File("oracle.pnm"), dir.File(name)}));
            // djpeg writes no alpha, so only colours are compared here and the alpha byte gets its
            // own check below.
            EXPECT_EQ(test::MaxChannelDifference(image, test::ReadPnm(dir.File("oracle.pnm")), false), 0)
                << name << " " << longest;
            EXPECT_EQ(image.pixels[0] >> 24, 0xFFu);  // opaque
            FreeImage(image);
        }
}

TEST(ScaledDecodeTest, WebpMatchesDwebpScale) {
    if (!test::HasTool("/usr/bin/cwebp") || !test::HasTool("/usr/bin/dwebp"))
        GTEST_SKIP() << "cwebp or dwebp missing";
    test::TempDir dir;
    test::WritePam(dir.File("in.pam"), test::MakePhotoLike(301, 199, true, 5), true);
    // With -exact the encoder keeps the colours under transparent pixels, which the scaler then
    // has to handle.
    ASSERT_TRUE(test::Tool("/usr/bin/cwebp",
                           {"-quiet", "-q", "80", "-exact", dir.File("in.pam"), "-o", dir.File("x.webp")}));
    const std::vector<std::uint8_t> bytes = Bytes(dir.File("x.webp"));
    int width = 0, height = 0;
    ASSERT_TRUE(WebpCanvasSize(bytes.data(), bytes.size(), width, height));
    EXPECT_EQ(width, 301);
    EXPECT_EQ(height, 199);
    struct Size {
        int width, height;
    };
    // Unlike JPEG, both sides are free: one size nearly keeps the proportions, one shrinks the
    // width while stretching 199 rows to 300, and one is the original size.
    for (const Size size : {Size{100, 66}, Size{7, 300}, Size{301, 199}}) {
        PixelImage image = DecodeWebpScaled(bytes.data(), bytes.size(), size.width, size.height);
        ASSERT_FALSE(image.IsNull());
        ASSERT_TRUE(test::Tool("/usr/bin/dwebp",
                               {"-quiet", "-pam", "-scale", std::to_string(size.width),
                                std::to_string(size.height), dir.File("x.webp"), "-o", dir.File("o.pam")}));
        EXPECT_EQ(test::MaxChannelDifference(image, test::ReadPnm(dir.File("o.pam")), true), 0) << size.width;
        FreeImage(image);
    }
}

TEST(ScaledDecodeTest, RefusesWhatItCannotDecode) {
    test::TempDir dir;
    // Begins with genuine JPEG markers, so looking at the first bytes is not enough to refuse it.
    // The next two characters read as a segment length of 0x206E = 8302, far more than follows.
    const std::string garbage = "\xFF\xD8\xFF\xE0 not really a JPEG at all";
    const std::vector<std::uint8_t> bytes(garbage.begin(), garbage.end());
    EXPECT_TRUE(DecodeJpegScaled(bytes.data(), bytes.size(), 64).IsNull());
    // The pointer is still valid here; the length of 0 alone must lead to the refusal.
    EXPECT_TRUE(DecodeJpegScaled(bytes.data(), 0, 64).IsNull());
    EXPECT_TRUE(DecodeWebpScaled(bytes.data(), bytes.size(), 10, 10).IsNull());
    int width = 0, height = 0;
    EXPECT_FALSE(WebpCanvasSize(bytes.data(), bytes.size(), width, height));
    // A CMYK JPEG is left to the full decoder.
    if (test::HasTool("/usr/bin/convert")) {
        // Guarded by a condition instead of a skip, so the refusals above still count when the
        // tool is absent.
        ASSERT_EQ(test::RunProgram("/usr/bin/convert",
                                   {"-size", "40x30", "xc:red", "-colorspace", "CMYK", dir.File("c.jpg")}),
                  0);
        const std::vector<std::uint8_t> cmyk = Bytes(dir.File("c.jpg"));
        EXPECT_TRUE(DecodeJpegScaled(cmyk.data(), cmyk.size(), 16).IsNull());
    }
}

}  // namespace
}  // namespace brivel
