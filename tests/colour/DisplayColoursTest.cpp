// The conversion of display pixels from an embedded profile, against Little CMS's own tificc applied
// to the same pixels and profile, within 1 per channel.
#include "DisplayColours.h"
#include "EmbeddedProfile.h"
#include "PngCodec.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace brivel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Both profiles are read from the system's colour directory at run time, so the tests that use
// them need that package installed.
const std::string kWideGamut = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
const std::string kGray = "/usr/share/color/icc/Gray.icc";

Bytes FileBytes(const std::string& path) {
    const std::string text = test::ReadFile(path);
    return Bytes(text.begin(), text.end());
}

// A Display P3 profile made with Little CMS: P3 primaries, D65 white, the sRGB tone curve.
Bytes DisplayP3Profile() {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    // Little CMS's parametric type 4 takes g, a, b, c, d and gives (aX + b)^g from d upward and cX
    // below it. X = 1 gives (1/1.055 + 0.055/1.055)^2.4 = 1, so white stays white.
    const cmsFloat64Number parameters[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, parameters);
    // One curve serves the three channels, which is why it is freed once below and not per
    // channel.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Test Display P3");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    // The first save, with a null buffer, only reports the size needed; the second fills a buffer
    // of exactly that size.
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsMLUfree(description);
    cmsFreeToneCurve(curve);
    cmsCloseProfile(profile);
    return bytes;
}

// Saturated and pale colours, dark and light, every pixel different: a binary PPM.
std::string TestPattern(int width, int height) {
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Red runs from 0 to 255 across a row: at width 48, x = 1 gives 255 / 47 = 5 and x =
            // 47 gives 255. Width and height must both be at least 2, or the divisor is zero.
            ppm.push_back(static_cast<char>((x * 255) / (width - 1)));
            ppm.push_back(static_cast<char>((y * 255) / (height - 1)));
            // Blue wraps around instead of rising steadily: x + y = 6 gives 222, and x + y = 7
            // gives 259, which the mask turns into 3.
            ppm.push_back(static_cast<char>(((x + y) * 37) & 0xFF));
        }
    return ppm;
}

class DisplayColoursTest : public ::testing::Test {
protected:
    // The screen profile outlives a test because it is not held in the fixture. Clearing it keeps
    // a later test in the same process from converting to the Display P3 target when its expected
    // pixels are sRGB.
    void TearDown() override { SetScreenProfile({}); }

    // A PNG of the pattern carrying the profile, written by ImageMagick.
    std::string TaggedPng(const std::string& name, const std::string& profilePath) {
        test::WriteFile(dir.File("pattern.ppm"), TestPattern(48, 40));
        const std::string png = dir.File(name);
        // EXPECT is used in these helpers because gtest's ASSERT macros return without a value and
        // so do not compile in a function that returns one.
        EXPECT_EQ(
            test::RunProgram("/usr/bin/convert", {dir.File("pattern.ppm"), "-profile", profilePath, png}), 0);
        return png;
    }

    // tificc's conversion of the same pixels and profile to sRGB (or to `output`), as BGRA words.
    std::vector<std::uint32_t> Tificc(const std::string& png, const std::string& output = {}) {
        const std::string tif = dir.File("in.tif");
        const std::string out = dir.File("out.tif");
        EXPECT_EQ(test::RunProgram("/usr/bin/convert", {png, tif}), 0);
        // Rendering intent 0 is perceptual. Both sides must use the same intent for the tolerance
        // of 1 to mean anything.
        std::vector<std::string> args = {"-t0"};
        if (!output.empty()) args.push_back("-o" + output);
        args.insert(args.end(), {tif, out});
        EXPECT_EQ(test::RunProgram("/usr/bin/tificc", args), 0);
        return test::ImageMagickBgra(out);
    }

    // Our display conversion of the decoded PNG.
    std::vector<std::uint32_t> Converted(const std::string& png) {
        DecodeFacts facts;
        const Bytes bytes = FileBytes(png);
        PixelImage image = DecodePng(bytes.data(), bytes.size(), facts);
        EXPECT_FALSE(image.IsNull());
        const auto transform = DisplayTransformFor(ReadEmbeddedProfile(png));
        EXPECT_NE(transform, nullptr);
        // Apply works in place and takes the row stride in bytes, 48 * 4 = 192 here. After a null
        // transform the pixels stay unconverted, but the function still goes on to free the image.
        if (transform) transform->Apply(image.pixels, image.width, image.height, image.width * 4u);
        // The pixels are copied out first because FreeImage ends the life of the buffer they point
        // into.
        std::vector<std::uint32_t> pixels(image.pixels, image.pixels + image.PixelCount());
        FreeImage(image);
        return pixels;
    }

    test::TempDir dir;
};

// Compares the three low bytes of each word and leaves out alpha in the top one. 0xFF336699
// against 0xFF346690 differs by 1, 0 and 9, so the answer is 9. Words beyond the shorter vector
// are not looked at, so a caller that cares about length must compare sizes itself.
int LargestChannelDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int largest = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift : {0, 8, 16})
            largest = std::max(largest, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                                 static_cast<int>((b[i] >> shift) & 0xFF)));
    return largest;
}

TEST_F(DisplayColoursTest, WideGamutPixelsMatchTificcWithinOne) {
    struct Case {
        const char* what;
        std::string profile;
    };
    // The lambda keeps the profile in one named vector, so that both iterators given to the string
    // come from the same live object.
    test::WriteFile(dir.File("p3.icc"), [] {
        const Bytes p3 = DisplayP3Profile();
        return std::string(p3.begin(), p3.end());
    }());
    for (const Case& c : {Case{"Adobe RGB", kWideGamut}, Case{"Display P3", dir.File("p3.icc")}}) {
        SCOPED_TRACE(c.what);
        // Each round overwrites tagged.png and the TIFF files of the round before, so everything
        // derived from them has to be computed within the round.
        const std::string png = TaggedPng("tagged.png", c.profile);
        const std::vector<std::uint32_t> expected = Tificc(png);
        const std::vector<std::uint32_t> ours = Converted(png);
        ASSERT_EQ(expected.size(), ours.size());
        EXPECT_LE(LargestChannelDifference(expected, ours), 1);
        // The conversion did something: wide-gamut numbers are not sRGB numbers.
        DecodeFacts facts;
        // The PNG is decoded again without a transform. Had both sides ignored the profile, they
        // would agree within 1 and the check above would pass; this one would fail.
        const Bytes bytes = FileBytes(png);
        PixelImage raw = DecodePng(bytes.data(), bytes.size(), facts);
        EXPECT_GT(LargestChannelDifference(
                      std::vector<std::uint32_t>(raw.pixels, raw.pixels + raw.PixelCount()), ours),
                  10);
        FreeImage(raw);
    }
}

TEST_F(DisplayColoursTest, TheScreensProfileIsTheTargetWhenThereIsOne) {
    const Bytes p3 = DisplayP3Profile();
    test::WriteFile(dir.File("screen.icc"), std::string(p3.begin(), p3.end()));
    // The generation is compared for inequality only, so the test does not depend on how the
    // number changes.
    const std::uint64_t before = ScreenProfileGeneration();
    SetScreenProfile(p3);
    EXPECT_NE(ScreenProfileGeneration(), before);
    const std::string png = TaggedPng("tagged.png", kWideGamut);
    // DisplayTransformFor is given just the image's profile and takes its target from what
    // SetScreenProfile stored. tificc must therefore be told the same target by file, and the
    // screen profile has to be set before Converted runs.
    EXPECT_LE(LargestChannelDifference(Tificc(png, dir.File("screen.icc")), Converted(png)), 1);
}

TEST_F(DisplayColoursTest, ProfilesTheLibraryRefusesConvertNothing) {
    const Bytes wide = FileBytes(kWideGamut);
    ASSERT_FALSE(wide.empty());
    // An ICC header is 128 bytes long, so 100 bytes end inside it.
    Bytes truncated(wide.begin(), wide.begin() + 100);
    Bytes tagsOutside = wide;
    // Byte 128 is the high byte of the big-endian tag count that follows the header, so the count
    // becomes at least 0x7F000000.
    tagsOutside[128] = 0x7F;  // a tag count reaching beyond the profile
    Bytes garbage(600);
    // The bytes run 7, 138, 13 and so on. Byte 36, where a real profile has the "a" (97) of its
    // "acsp" signature, comes out as 115.
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 131 + 7);
    struct Case {
        const char* what;
        Bytes profile;
    };
    for (const Case& c : {Case{"empty", {}}, Case{"truncated", truncated}, Case{"tag count", tagsOutside},
                          Case{"garbage", garbage}, Case{"grey profile", FileBytes(kGray)}}) {
        SCOPED_TRACE(c.what);
        // Null is the answer for "no conversion", so callers have to test the result before
        // calling Apply, as Converted does.
        EXPECT_EQ(DisplayTransformFor(c.profile), nullptr);
    }
    EXPECT_TRUE(ProfileDescription(garbage).empty());
    EXPECT_NE(ProfileDescription(wide).find("Adobe RGB"), std::string::npos);
}

TEST_F(DisplayColoursTest, AlphaBytesPassThroughAndTheCacheGivesOneTransformPerProfile) {
    const Bytes wide = FileBytes(kWideGamut);
    const auto first = DisplayTransformFor(wide);
    ASSERT_NE(first, nullptr);
    // This compares pointers, not contents: the second request must return the very object that
    // the first one still holds.
    EXPECT_EQ(DisplayTransformFor(wide), first);
    EXPECT_EQ(first->ProfileName(), ProfileDescription(wide));
    // Enough rows that both cores share them.
    std::vector<std::uint32_t> rows(300 * 300);
    // 251 does not divide the row length, so each row's alpha starts at a different value from the
    // row before: row 0 at 0, row 1 at 300 % 251 = 49. Rows mixed up between threads would show.
    // The largest value, 250, fits the alpha byte.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = (static_cast<std::uint32_t>(i % 251) << 24) | 0x336699u;
    first->Apply(rows.data(), 300, 300, 300 * 4);
    for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i] >> 24, i % 251) << i;
    // The colour must have changed, otherwise a transform that did nothing would pass the alpha
    // check too.
    EXPECT_NE(rows[0] & 0xFFFFFF, 0x336699u);
}

}  // namespace
}  // namespace brivel
