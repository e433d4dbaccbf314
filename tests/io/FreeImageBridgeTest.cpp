// FreeImage opened at run time: reading and writing BMP, Targa and TIFF against ImageMagick, and the
// same calls when the library is missing.
#include "FreeImageBridge.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace brivel {
namespace {

using test::TempDir;

// Gives ImageMagick's view of a file as the reference: one run reports the size, a second writes
// raw BGRA bytes beside the input. On a little-endian machine four such bytes read as one
// 0xAARRGGBB pixel. Any failure returns an empty vector and may leave w and h unchanged, so
// callers start them at 0 and check the sizes before they index.
std::vector<Pixel> MagickPixels(const std::string& path, int& w, int& h, bool autoOrient = false) {
    std::string out;
    if (test::RunProgram("/usr/bin/convert", {path, "-format", "%w %h", "info:"}, &out) != 0) return {};
    if (std::sscanf(out.c_str(), "%d %d", &w, &h) != 2) return {};
    const std::string raw = path + ".raw";
    std::vector<std::string> args = {path};
    if (autoOrient) args.push_back("-auto-orient");
    args.insert(args.end(), {"-depth", "8", "bgra:" + raw});
    if (test::RunProgram("/usr/bin/convert", args) != 0) return {};
    const std::string bytes = test::ReadFile(raw);
    std::vector<Pixel> pixels(bytes.size() / 4);
    std::memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
    return pixels;
}

struct Format {
    const char* name;
    const char* extension;
    // Passed to the bridge when saving, and when loading with a stated format.
    int code;
    const char* magickPrefix;  // the variant ImageMagick writes for the read test
    // ImageMagick and the system's FreeImage 3.18 disagree on the row order of each other's Targa
    // files (both say "bottom-left origin"); ImageMagick's -auto-orient reads FreeImage's right, and
    // FreeImage reads ImageMagick's upside down, so its Targa reading is checked by a round trip.
    bool targaOrientation;
};

class FreeImageFormats : public ::testing::TestWithParam<Format> {};

TEST_P(FreeImageFormats, SavesOpaque24BitsThatImageMagickReads) {
    if (!IsFreeImageAvailable()) GTEST_SKIP() << "libfreeimage3 missing";
    if (!std::filesystem::exists("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick missing";
    const Format& f = GetParam();
    TempDir dir;
    PixelImage image = AllocateImage(13, 7);
    // The largest factor is 18, and 18 * 0x0C = 216 still fits a byte, so no channel carries into
    // the next. The colours repeat after 19 pixels but a row has 13, so neighbouring rows differ
    // and a flipped image is noticed. Every third pixel is fully transparent. The odd width also
    // matters: 13 * 3 = 39 bytes, which BMP pads to 40.
    for (int i = 0; i < 13 * 7; ++i) image.pixels[i] = MakePixel(0x0A0B0Cu * static_cast<unsigned>(i % 19), i % 3 ? 255 : 0);
    const std::string path = dir.File(std::string("out.") + f.extension);
    ASSERT_TRUE(SaveWithFreeImage(path, f.code, 0, image));
    int w = 0, h = 0;
    const std::vector<Pixel> peer = MagickPixels(path, w, h, f.targaOrientation);
    ASSERT_EQ(w, 13);
    ASSERT_EQ(h, 7);
    // This must stop the test before the loop, because a failed conversion gives an empty vector.
    ASSERT_EQ(peer.size(), 13u * 7u);
    for (int i = 0; i < 13 * 7; ++i) {
        // Transparent pixels come out opaque: the alpha channel is dropped.
        ASSERT_EQ(peer[static_cast<std::size_t>(i)], image.pixels[i] | 0xFF000000u) << f.name << " pixel " << i;
    }
    FreeImage(image);
}

TEST_P(FreeImageFormats, ReadsImageMagickFilesTopDown) {
    if (!IsFreeImageAvailable()) GTEST_SKIP() << "libfreeimage3 missing";
    if (!std::filesystem::exists("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick missing";
    const Format& f = GetParam();
    TempDir dir;
    const std::string path = dir.File(std::string("peer.") + f.extension);
    if (f.targaOrientation) {
        PixelImage source = AllocateImage(9, 6);
        // Every pixel gets its own colour, so swapped rows or columns cannot go unnoticed. The
        // last one has 53 * 4 = 212 in its top channel, still without a carry.
        for (int i = 0; i < 54; ++i) source.pixels[i] = 0xFF000000u | static_cast<Pixel>(i * 0x040302);
        ASSERT_TRUE(SaveWithFreeImage(path, f.code, 0, source));
        PixelImage back = LoadWithFreeImage(path, kFreeImageAutomatic);
        ASSERT_FALSE(back.IsNull());
        ASSERT_EQ(back.width, 9);
        ASSERT_EQ(back.height, 6);
        // Compares all four bytes of the 54 pixels, so a 24-bit file must also come back with
        // alpha 255.
        EXPECT_EQ(std::memcmp(back.pixels, source.pixels, 54 * 4), 0);
        FreeImage(back);
        FreeImage(source);
        return;
    }
    // The gradient runs from top to bottom, so reading the rows in the wrong order would exchange
    // red and blue.
    ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-size", "9x6", "gradient:red-blue", "-type", "TrueColor",
                                                    "-depth", "8", std::string(f.magickPrefix) + path}),
              0);
    int w = 0, h = 0;
    const std::vector<Pixel> peer = MagickPixels(path, w, h);
    // Detecting the format and naming it outright must give the same pixels.
    for (int code : {kFreeImageAutomatic, f.code}) {
        PixelImage image = LoadWithFreeImage(path, code);
        ASSERT_FALSE(image.IsNull()) << f.name;
        ASSERT_EQ(image.width, w);
        ASSERT_EQ(image.height, h);
        for (std::size_t i = 0; i < peer.size(); ++i) {
            // Alpha is forced to 255 on both sides, so only the colours are compared.
            ASSERT_EQ(image.pixels[i] | 0xFF000000u, peer[i] | 0xFF000000u) << f.name << " pixel " << i;
        }
        FreeImage(image);
    }
}

// The format's name becomes part of the test's name, where GoogleTest accepts only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, FreeImageFormats,
                         ::testing::Values(Format{"bmp", "bmp", kFreeImageBmp, "BMP3:", false},
                                           Format{"targa", "tga", kFreeImageTarga, "", true},
                                           Format{"tiff", "tif", kFreeImageTiff, "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FreeImageBridge, RefusesWhatItCannotRead) {
    if (!IsFreeImageAvailable()) GTEST_SKIP() << "libfreeimage3 missing";
    TempDir dir;
    const std::string path = dir.File("junk.xyz");
    // Neither the content nor the extension belongs to an image format, so automatic detection has
    // nothing to go by. The second call names a format but no file exists; both must give a null
    // image.
    test::WriteFile(path, "not an image at all");
    EXPECT_TRUE(LoadWithFreeImage(path, kFreeImageAutomatic).IsNull());
    EXPECT_TRUE(LoadWithFreeImage(dir.File("missing.bmp"), kFreeImageBmp).IsNull());
}

TEST(FreeImageBridge, MissingLibraryReportsFailure) {
    const FreeImageApi* missing = OpenFreeImageLibrary("libfreeimage-not-installed.so.3");
    EXPECT_EQ(missing, nullptr);
    // A library without FreeImage's functions counts as missing too.
    EXPECT_EQ(OpenFreeImageLibrary("libm.so.6"), nullptr);
    TempDir dir;
    PixelImage image = AllocateImage(2, 2);
    // 2 * 2 pixels of 4 bytes are 16 bytes.
    std::memset(image.pixels, 0x7F, 16);
    // These overloads take the function table as an argument, so a missing library can be tested
    // on a machine that has FreeImage. A null table must fail before the output file is created.
    EXPECT_FALSE(SaveWithFreeImage(missing, dir.File("x.bmp"), kFreeImageBmp, 0, image));
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.bmp")));
    EXPECT_TRUE(LoadWithFreeImage(missing, dir.File("x.bmp"), kFreeImageAutomatic).IsNull());
    FreeImage(image);
}

}  // namespace
}  // namespace brivel
