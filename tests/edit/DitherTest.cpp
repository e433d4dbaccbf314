#include "Dither.h"
#include "PixelTestImages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel {
namespace {

using test::Grey;
using test::ImageOf;
using test::OwnedImage;
using test::RandomImage;

constexpr DitherMethod kAllMethods[] = {DitherMethod::FloydSteinberg, DitherMethod::Ordered, DitherMethod::Burkes,
                                        DitherMethod::Stucki, DitherMethod::Threshold};

// The result as a text of W (white) and B (black), row after row.
std::string Pattern(const OwnedImage& image) {
    std::string text;
    for (const Pixel p : image.Pixels()) {
        EXPECT_TRUE(p == 0x00FFFFFFu || p == 0u) << std::hex << p;
        text += p == 0x00FFFFFFu ? 'W' : 'B';
    }
    return text;
}

std::string Dithered(int width, int height, const std::vector<int>& levels, DitherMethod method) {
    std::vector<Pixel> pixels;
    for (const int level : levels) pixels.push_back(Grey(static_cast<std::uint32_t>(level)));
    const OwnedImage source = ImageOf(width, height, pixels);
    const OwnedImage result(DitherImage(source.image.pixels, width, height, method));
    EXPECT_FALSE(result.image.IsNull());
    return Pattern(result);
}

TEST(DitherTest, HandWorkedCases) {
    struct Case {
        DitherMethod method;
        int width, height;
        std::vector<int> levels;
        std::string expected;
    };
    const Case cases[] = {
        // 128 is black and 129 white, alone or with diffusion.
        {DitherMethod::Threshold, 2, 1, {128, 129}, "BW"},
        {DitherMethod::FloydSteinberg, 1, 1, {128}, "B"},
        {DitherMethod::FloydSteinberg, 1, 1, {129}, "W"},
        {DitherMethod::Stucki, 1, 1, {129}, "W"},
        // Floyd-Steinberg 2 x 2 of 100: 100 black, right neighbour 100 + 700/16 = 143 white, its error
        // -112 gives below-left 131 - 21 = 110 (black) and below 106 - 35 = 71; then 71 + 48 = 119 black.
        {DitherMethod::FloydSteinberg, 2, 2, {100, 100, 100, 100}, "BWBB"},
        // The division truncates toward zero: -55 x 7 / 16 = -24 (not -25) makes 153 into 129, white.
        {DitherMethod::FloydSteinberg, 3, 1, {200, 153, 100}, "WWB"},
        // Down one column: error 100 x 5/16 = 31 makes 131 (white); its error -124 x 5/16 = -38 leaves 62.
        {DitherMethod::FloydSteinberg, 1, 3, {100, 100, 100}, "BWB"},
        // Burkes and Stucki reach two pixels to the right and (Stucki) two rows down.
        {DitherMethod::Burkes, 5, 1, {100, 100, 100, 0, 0}, "BBWBB"},
        {DitherMethod::Stucki, 5, 1, {100, 100, 100, 0, 0}, "BBWBB"},
        {DitherMethod::Burkes, 1, 3, {100, 100, 100}, "BBW"},
        {DitherMethod::Stucki, 1, 3, {100, 100, 100}, "BBW"},
        // Ordered: t = 16 x g / 255; white where M < t, and always at 255.
        {DitherMethod::Ordered, 4, 1, {15, 16, 254, 255}, "BBWW"},  // t = 0, 1 (M = 8), 15 (M = 2), white
        {DitherMethod::Ordered, 4, 1, {16, 16, 16, 16}, "WBBB"},    // t = 1: only M = 0
        // 254 gives t = 15, black only where M = 15; 255 would be white there too.
        {DitherMethod::Ordered, 4, 4, std::vector<int>(16, 254), "WWWW" "WWWW" "WWWW" "BWWW"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Dithered(c.width, c.height, c.levels, c.method), c.expected)
            << "method " << static_cast<int>(c.method) << ", " << c.width << "x" << c.height;
    }
}

TEST(DitherTest, OrderedMidGreyIsWhiteWhereTheMatrixIsBelowEight) {
    const std::string pattern = Dithered(8, 4, std::vector<int>(32, 128), DitherMethod::Ordered);
    // M rows: 0 8 2 10 / 12 4 14 6 / 3 11 1 9 / 15 7 13 5, repeated across.
    EXPECT_EQ(pattern, "WBWBWBWB" "BWBWBWBW" "WBWBWBWB" "BWBWBWBW");
}

TEST(DitherTest, UniformWhiteAndBlackStayAndAlphaIsZero) {
    for (const DitherMethod method : kAllMethods) {
        EXPECT_EQ(Dithered(5, 4, std::vector<int>(20, 255), method), std::string(20, 'W'));
        EXPECT_EQ(Dithered(5, 4, std::vector<int>(20, 0), method), std::string(20, 'B'));
        // Random colours with random alpha: every output pixel is pure black or white with alpha 0
        // (checked inside Pattern).
        const OwnedImage source = RandomImage(23, 11, 5);
        const OwnedImage result(DitherImage(source.image.pixels, 23, 11, method));
        ASSERT_FALSE(result.image.IsNull());
        (void)Pattern(result);
    }
}

TEST(DitherTest, ErrorDiffusionKeepsTheMeanLevel) {
    // Diffusion carries the error forward, so a large uniform grey comes out with about that share of
    // white pixels (a method that lost or doubled the error would drift far from it).
    for (const DitherMethod method : {DitherMethod::FloydSteinberg, DitherMethod::Burkes, DitherMethod::Stucki}) {
        for (const int level : {64, 160}) {
            const std::string pattern = Dithered(64, 64, std::vector<int>(64 * 64, level), method);
            const double white = static_cast<double>(std::count(pattern.begin(), pattern.end(), 'W')) / pattern.size();
            EXPECT_NEAR(white, level / 255.0, 0.03) << "method " << static_cast<int>(method) << " level " << level;
        }
    }
}

TEST(DitherTest, TheCommandHandsTheColourImageBack) {
    OwnedImage image = RandomImage(6, 5, 8);
    const std::vector<Pixel> before = image.Pixels();
    Pixel* oldBlock = image.image.pixels;
    const EditResult result = Dither(image.image, DitherMethod::Stucki);
    const OwnedImage undo(result.undo);
    EXPECT_EQ(result.outcome, EditOutcome::Replaced);
    EXPECT_EQ(undo.image.pixels, oldBlock);
    EXPECT_EQ(undo.Pixels(), before);
    const OwnedImage expected(DitherImage(before.data(), 6, 5, DitherMethod::Stucki));
    EXPECT_EQ(image.Pixels(), expected.Pixels());
}

}  // namespace
}  // namespace brivel
