// The binarisation ahead of the barcode reader: the threshold rule over tables of split scores and
// histograms, the 64-bit sums, alpha kept, and the fast grey path against the plain steps.
#include "Binarise.h"
#include "ImageRegion.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace brivel {
namespace {

SplitScores ScoresWith(std::initializer_list<std::pair<int, double>> entries, double rest) {
    SplitScores scores{};
    scores.fill(rest);
    scores[254] = scores[255] = 0.0;
    for (const auto& [index, value] : entries) scores[static_cast<std::size_t>(index)] = value;
    return scores;
}

struct ScoreCase {
    const char* what;
    SplitScores scores;
    int threshold;
};

TEST(BinariseThreshold, SecondSmallestOfTheCandidates) {
    const ScoreCase cases[] = {
        {"distinct values: the second-smallest, not the smallest", ScoresWith({{40, 1.0}, {90, 2.0}}, 9.0),
         90},
        {"the smallest twice: it is its own second-smallest, the later index wins",
         ScoresWith({{40, 1.0}, {120, 1.0}, {90, 1.5}}, 9.0), 120},
        {"the second-smallest several times: the largest index",
         ScoresWith({{10, 0.5}, {30, 2.0}, {200, 2.0}}, 9.0), 200},
        {"entries outside 1..252 are no candidates",
         ScoresWith({{0, 0.1}, {253, 0.2}, {60, 3.0}, {70, 4.0}}, 9.0), 70},
        {"a run of equal smallest values ends at its last index",
         ScoresWith({{100, 1.0}, {101, 1.0}, {102, 1.0}}, 9.0), 102},
        {"all candidates equal (a two-level image): the last candidate, never 254 or 255",
         ScoresWith({}, 0.0), 252},
    };
    for (const ScoreCase& c : cases) EXPECT_EQ(ThresholdFromScores(c.scores), c.threshold) << c.what;
}

LuminanceHistogram Levels(std::initializer_list<std::pair<int, std::uint64_t>> levels) {
    LuminanceHistogram histogram{};
    for (const auto& [level, count] : levels) histogram[static_cast<std::size_t>(level)] = count;
    return histogram;
}

TEST(BinariseThreshold, Histograms) {
    struct Case {
        const char* what;
        LuminanceHistogram histogram;
        int threshold;
    } const cases[] = {
        // Every split between the two levels scores 0; the threshold is the last of them, so the light
        // level is white and the dark one black.
        {"black and white", Levels({{0, 500}, {255, 300}}), 252},
        {"two greys", Levels({{50, 400}, {200, 400}}), 199},
        {"three levels: the tighter pair of classes is {30, 120} and {220}",
         Levels({{30, 300}, {120, 500}, {220, 200}}), 219},
        {"a single level", Levels({{128, 1000}}), 252},
    };
    for (const Case& c : cases) EXPECT_EQ(BinarisationThreshold(c.histogram), c.threshold) << c.what;
}

// Sums of level x count pass 32 bits near 8 megapixels; the rule must not change with the image's
// size (scores depend only on the shares of the levels).
TEST(BinariseThreshold, LargeCountsGiveTheSameThreshold) {
    const LuminanceHistogram small = Levels({{30, 3}, {120, 5}, {220, 2}});
    const LuminanceHistogram large =
        Levels({{30, 3'000'000'000ull}, {120, 5'000'000'000ull}, {220, 2'000'000'000ull}});
    EXPECT_EQ(BinarisationThreshold(large), BinarisationThreshold(small));
    // Two levels 100 and 200 of equal count: mean 150, variance 2500, score 2500^2 x n / N = 6.25e6.
    const LuminanceHistogram pair = Levels({{100, 3'000'000'000ull}, {200, 3'000'000'000ull}});
    EXPECT_DOUBLE_EQ(ClassScore(pair, 0, 255, 6'000'000'000ull), 6.25e6);
    EXPECT_DOUBLE_EQ(ClassScore(pair, 0, 99, 6'000'000'000ull), 0.0);
}

TEST(Binarise, PixelsBecomeBlackOrWhiteWithTheirAlpha) {
    // Levels 50 and 200 split at 199; alpha bytes vary and must survive.
    std::vector<Pixel> pixels = {0x10323232u, 0x80C8C8C8u, 0xFF323232u, 0x00C8C8C8u};
    PixelImage image{pixels.data(), 2, 2};
    BinarisePixels(image);
    EXPECT_EQ(pixels, (std::vector<Pixel>{0x10000000u, 0x80FFFFFFu, 0xFF000000u, 0x00FFFFFFu}));
    InvertColours(image);
    EXPECT_EQ(pixels, (std::vector<Pixel>{0x10FFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x00000000u}));
}

TEST(Binarise, LuminanceWeighsGreenTwice) {
    EXPECT_EQ(LuminanceOf(0x00FF0000u), 63);   // red: 255 / 4
    EXPECT_EQ(LuminanceOf(0x0000FF00u), 127);  // green: 510 / 4
    EXPECT_EQ(LuminanceOf(0xFF0000FFu), 63);   // blue, alpha ignored
    EXPECT_EQ(LuminanceOf(0x00030303u), 3);    // 12 / 4
    EXPECT_EQ(LuminanceOf(0x00010102u), 1);    // 5 / 4 rounds down
}

// The plain steps the fast path must match: copy, invert, binarise, grey.
std::vector<std::uint8_t> ReferenceGrey(const PixelImage& image, const ImageRect& region, bool inverted) {
    PixelImage copy = CopyRegion(image, region);
    if (inverted) InvertColours(copy);
    BinarisePixels(copy);
    std::vector<std::uint8_t> grey = GreyBytes(copy);
    FreeImage(copy);
    return grey;
}

TEST(BarcodeGrey, SameBytesAsThePlainSteps) {
    struct Case {
        int width, height;
        ImageRect region;
        int spread;  // how many colour levels the random image uses
    } const cases[] = {
        {1, 1, {0, 0, 1, 1}, 256},         {7, 5, {0, 0, 7, 5}, 256},
        {31, 17, {3, 2, 30, 16}, 4},        // few levels: many tied scores
        {400, 300, {0, 0, 400, 300}, 256},  // large enough to split the rows over two threads
        {401, 301, {13, 7, 390, 299}, 3},
    };
    std::mt19937 random(5);
    for (const Case& c : cases) {
        std::vector<Pixel> pixels(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
        for (Pixel& p : pixels) {
            const auto level = [&] {
                return static_cast<Pixel>(random() % static_cast<unsigned>(c.spread) * 255 /
                                          static_cast<unsigned>(c.spread > 1 ? c.spread - 1 : 1));
            };
            p = (random() & 0xFF000000u) | level() << 16 | level() << 8 | level();
        }
        const PixelImage image{pixels.data(), c.width, c.height};
        const BarcodeGreySource source(image, c.region);
        for (const bool inverted : {false, true}) {
            std::vector<std::uint8_t> fast;
            ASSERT_TRUE(source.Grey(inverted, fast));
            EXPECT_EQ(fast, ReferenceGrey(image, c.region, inverted))
                << c.width << "x" << c.height << (inverted ? " inverted" : "");
        }
    }
}

}  // namespace
}  // namespace brivel
