/*
 * Checks the resampler, the nearest-pixel resize, the size arithmetic of the resample dialog and
 * the command that ties them together. The resampler is compared byte for byte with a slow
 * reference built here: Kernel gives the weight of one source pixel, ReferenceSample computes one
 * channel value along one axis, and ReferenceResample runs that over rows and then columns. The
 * command tests take their expected pixels from the operations themselves, so they check the
 * choice of operation, the order of steps and the ownership of blocks, not the arithmetic.
 */
#include "Convolve.h"
#include "PixelTestImages.h"
#include "Resample.h"
#include "ResampleCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace brivel {
namespace {

using test::Channel;
using test::Grey;
using test::ImageOf;
using test::OwnedImage;
using test::RandomImage;

// The resampler written as directly as it can be from its definition: every output channel computes
// its own taps, weights and sums, one pass after the other, without tables, vectors of doubles or
// threads. The product must give exactly these bytes.
double Kernel(double x) {
    // This is sinc(x) * sinc(x / 3), the Lanczos kernel with three lobes. It is symmetric, so the
    // sign is dropped; the value at 0 is the limit 1, returned directly because the formula would
    // divide 0 by 0.
    x = std::fabs(x);
    if (x == 0.0) return 1.0;
    // The cut-off returns an exact 0, which the caller uses to skip the tap. At 1 and 2 the
    // formula leaves a tiny rounding residue instead of 0, so those taps still count.
    if (x >= 3.0) return 0.0;
    const double px = std::numbers::pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// One axis: out[p] from in[0 .. oldLength - 1] (channel values at a stride).
std::uint8_t ReferenceSample(const std::vector<std::uint8_t>& in, int oldLength, int newLength, int p) {
    // When shrinking, the kernel is stretched by 1 / s so that it covers all the source pixels
    // merged into one output. Halving gives s = 0.5, a half width of 6 source pixels and distances
    // multiplied by 0.5. When enlarging, the kernel keeps its own width of 3.
    const double s = static_cast<double>(newLength) / oldLength;
    const double scale = s > 1 ? 1.0 : s;
    const double half = s > 1 ? 3.0 : 3.0 / s;
    const double c = p / s;
    // Truncation goes towards zero, so a negative start is rounded up. Shrinking 2 to 1 gives c =
    // 0 and half = 6: first is trunc(-5.5) = -5 and last is -5 + 12 = 7.
    const long long first = static_cast<long long>(std::trunc(c + 0.5 - half));
    const long long last = first + static_cast<long long>(std::trunc(2 * half));
    double sum = 0, weights = 0;
    bool any = false;
    // The tap count widens the tolerance used in the final truncation. A uniform level of 200
    // whose quotient comes out a hair below 200 has to stay 200 and not drop to 199.
    int taps = 0;
    for (long long i = first; i <= last; ++i) {
        // Positions outside the image are left out, not replaced by the edge pixel. Dividing by
        // the sum of the weights actually used makes up for them.
        if (i < 0 || i > oldLength - 1) continue;
        const double w = Kernel((c - static_cast<double>(i)) * scale);
        if (w == 0.0) continue;
        any = true;
        ++taps;
        sum += w * in[static_cast<std::size_t>(i)];
        weights += w;
    }
    if (!any || weights == 0.0) return 0;
    // Truncation forgives the rounding of the sums: 1e-9 plus 1e-12 per tap.
    const double value = std::trunc(sum / weights + 1e-9 + 1e-12 * taps);
    // The kernel has negative lobes, so the quotient can fall below 0 or above 255 next to a sharp
    // edge. It is clamped before the cast, as 256 would otherwise wrap to 0.
    return static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

std::vector<Pixel> ReferenceResample(const PixelImage& src, int newWidth, int newHeight) {
    const int w = src.width, h = src.height;
    // Both buffers must start at zero, because each channel is merged into its pixel with |=. The
    // middle image has the new width and still the old height.
    std::vector<Pixel> middle(static_cast<std::size_t>(newWidth) * h), out(static_cast<std::size_t>(newWidth) * newHeight);
    for (int y = 0; y < h; ++y) {
        // Alpha is the fourth channel and is filtered like the colours, without any weighting of
        // colour by alpha.
        for (int c = 0; c < 4; ++c) {
            std::vector<std::uint8_t> line(static_cast<std::size_t>(w));
            for (int x = 0; x < w; ++x) line[static_cast<std::size_t>(x)] = Channel(src.pixels[static_cast<std::size_t>(y) * w + x], c);
            for (int p = 0; p < newWidth; ++p) {
                middle[static_cast<std::size_t>(y) * newWidth + p] |= static_cast<Pixel>(ReferenceSample(line, w, newWidth, p)) << (8 * c);
            }
        }
    }
    // The columns are read from the middle image, whose values were already cut to whole bytes.
    // Swapping the two passes could therefore change the result.
    for (int x = 0; x < newWidth; ++x) {
        for (int c = 0; c < 4; ++c) {
            std::vector<std::uint8_t> line(static_cast<std::size_t>(h));
            for (int y = 0; y < h; ++y) line[static_cast<std::size_t>(y)] = Channel(middle[static_cast<std::size_t>(y) * newWidth + x], c);
            for (int p = 0; p < newHeight; ++p) {
                out[static_cast<std::size_t>(p) * newWidth + x] |= static_cast<Pixel>(ReferenceSample(line, h, newHeight, p)) << (8 * c);
            }
        }
    }
    return out;
}

TEST(ResampleImageTest, MatchesTheFormulaWrittenOut) {
    struct Case {
        int width, height, newWidth, newHeight;
    };
    // Reductions and enlargements per axis, odd ratios, a one-pixel axis, an unchanged axis, and sizes
    // large enough that the rows are split over two threads.
    const Case cases[] = {
        {2, 1, 1, 1},    {1, 1, 3, 2},     {5, 4, 3, 9},     {17, 13, 8, 6},   {9, 9, 9, 4},
        {9, 9, 4, 9},    {1, 7, 5, 2},     {40, 30, 41, 29}, {64, 48, 7, 5},   {300, 200, 151, 97},
        {120, 90, 333, 211},
    };
    for (const auto& form : test::kLoopForms) {
        // The object restores the earlier loop setting at the end of each round, also when an
        // ASSERT leaves the test early.
        const test::UseLoopForm use(form);
        // The seed restarts for each loop form, so both forms are given the same images.
        unsigned seed = 1;
        for (const auto& c : cases) {
            const OwnedImage source = RandomImage(c.width, c.height, seed++);
            const OwnedImage result(ResampleImage(source.image.pixels, c.width, c.height, c.newWidth, c.newHeight));
            ASSERT_FALSE(result.image.IsNull());
            EXPECT_EQ(result.image.width, c.newWidth);
            EXPECT_EQ(result.image.height, c.newHeight);
            EXPECT_EQ(result.Pixels(), ReferenceResample(source.image, c.newWidth, c.newHeight))
                << form.name << ": " << c.width << "x" << c.height << " -> " << c.newWidth << "x" << c.newHeight;
        }
    }
}

TEST(ResampleImageTest, UniformImagesKeepTheirLevel) {
    // A level the plain truncation of the double quotient would lose: halving white gave 254 nearly
    // everywhere in the first pass and 253 after the second.
    const std::pair<int, int> sizes[] = {{3000, 2}, {37, 5}, {100, 3}, {999, 2}, {1, 1}};
    // The third colour has a different level in each byte, 0x80, 0xFF, 0x00 and 0x01, so levels at
    // and next to both ends of the range are covered and mixed-up channels would show.
    for (const Pixel colour : {0xFFFFFFFFu, 0xC8C8C8C8u, 0x80FF0001u}) {
        const OwnedImage source = ImageOf(600, 40, std::vector<Pixel>(600 * 40, colour));
        for (const auto& [nw, nh] : sizes) {
            const OwnedImage result(ResampleImage(source.image.pixels, 600, 40, nw, nh));
            ASSERT_FALSE(result.image.IsNull());
            EXPECT_EQ(result.Pixels(), std::vector<Pixel>(static_cast<std::size_t>(nw) * nh, colour))
                << std::hex << colour << std::dec << " to " << nw << "x" << nh;
        }
    }
}

TEST(ResampleImageTest, HalvingTwoPixelsWeighsTheSecondByTheKernelAtOneHalf) {
    // s = 0.5: output 0 is centred on source 0, which weighs k(0) = 1; source 1 weighs
    // k(0.5) = 3 sin(pi/2) sin(pi/6) / (pi/2)^2 = 0.6079...; (0 + 0.6079 x 255) / 1.6079 = 96.41.
    const OwnedImage source = ImageOf(2, 1, {0x00000000u, 0xFFFFFFFFu});
    const OwnedImage result(ResampleImage(source.image.pixels, 2, 1, 1, 1));
    ASSERT_FALSE(result.image.IsNull());
    EXPECT_EQ(result.At(0, 0), 0x60606060u);  // 96 in every channel
}

TEST(ResampleImageTest, SameSizeIsAnExactCopyInANewBlock) {
    const OwnedImage source = RandomImage(13, 7, 42);
    const OwnedImage result(ResampleImage(source.image.pixels, 13, 7, 13, 7));
    ASSERT_FALSE(result.image.IsNull());
    // Both OwnedImage objects free their block, so a result that shared the source's block would
    // be freed twice.
    EXPECT_NE(result.image.pixels, source.image.pixels);
    EXPECT_EQ(result.Pixels(), source.Pixels());
}

TEST(ResampleImageTest, SizeLimits) {
    const OwnedImage source = RandomImage(3, 2, 7);
    struct Case {
        int newWidth, newHeight;
        bool succeeds;
        int width, height;  // of the result
    };
    // 65536 is the largest side accepted and 65537 the first one refused. Sizes of zero or less
    // are raised to 1, so 0 x -4 gives a 1 x 1 image and not a failure.
    const Case cases[] = {
        {65537, 1, false, 0, 0}, {1, 65537, false, 0, 0}, {70000, 2, false, 0, 0},
        {65536, 1, true, 65536, 1}, {0, -4, true, 1, 1}, {-1, 5, true, 1, 5},
    };
    for (const auto& c : cases) {
        const OwnedImage result(ResampleImage(source.image.pixels, 3, 2, c.newWidth, c.newHeight));
        // A refusal is a null image whose width and height are both 0.
        EXPECT_EQ(!result.image.IsNull(), c.succeeds) << c.newWidth << "x" << c.newHeight;
        EXPECT_EQ(result.image.width, c.width);
        EXPECT_EQ(result.image.height, c.height);
    }
}

TEST(ResizeNearestTest, PicksTheTruncatedSourcePositions) {
    // 4 x 4 to 2 x 2 takes (0, 0), (2, 0), (0, 2) and (2, 2).
    std::vector<Pixel> values(16);
    // The index is stored in the lowest and in the highest byte, so each pixel is unique and a
    // lost alpha byte would be noticed.
    for (int i = 0; i < 16; ++i) values[static_cast<std::size_t>(i)] = static_cast<Pixel>(0x01000000u * i + i);
    const OwnedImage square = ImageOf(4, 4, values);
    const OwnedImage half(ResizeNearest(square.image.pixels, 4, 4, 2, 2));
    ASSERT_FALSE(half.image.IsNull());
    EXPECT_EQ(half.Pixels(), (std::vector<Pixel>{values[0], values[2], values[8], values[10]}));

    // Columns of a row: 3 -> 7 gives trunc(x * 3/7) = 0 0 0 1 1 2 2. 14 -> 20 shows the single-precision
    // quotient: 0.7f is just below 0.7, so column 10 reads source 6 (10 x 0.7 exactly would be 7).
    struct Case {
        int width, newWidth;
        std::vector<int> columns;
    };
    const Case cases[] = {
        {3, 7, {0, 0, 0, 1, 1, 2, 2}},
        {14, 20, {0, 0, 1, 2, 2, 3, 4, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 11, 12, 13}},
        {5, 2, {0, 2}},
    };
    for (const auto& c : cases) {
        std::vector<Pixel> row(static_cast<std::size_t>(c.width));
        // Each pixel holds its own column number, so the pixels of the result read directly as the
        // list of source columns picked.
        for (int i = 0; i < c.width; ++i) row[static_cast<std::size_t>(i)] = static_cast<Pixel>(i);
        const OwnedImage source = ImageOf(c.width, 1, row);
        const OwnedImage result(ResizeNearest(source.image.pixels, c.width, 1, c.newWidth, 1));
        ASSERT_FALSE(result.image.IsNull());
        std::vector<int> picked;
        for (const Pixel p : result.Pixels()) picked.push_back(static_cast<int>(p));
        EXPECT_EQ(picked, c.columns) << c.width << " -> " << c.newWidth;
    }
}

TEST(ResizeNearestTest, LargeImagesMatchThePlainLoop) {
    const OwnedImage source = RandomImage(301, 203, 5);
    // The pairs enlarge both axes, shrink both axes, and use a width of 70000, which ResampleImage
    // refuses but this function accepts.
    for (const auto& [nw, nh] : {std::pair{700, 500}, std::pair{150, 99}, std::pair{70000, 1}}) {
        const OwnedImage result(ResizeNearest(source.image.pixels, 301, 203, nw, nh));
        ASSERT_FALSE(result.image.IsNull());
        // The ratio is rounded to single precision first and multiplied in double precision
        // afterwards. Another order of rounding could move a product across a whole number and
        // pick the neighbouring pixel.
        const float sx = 301.0f / static_cast<float>(nw), sy = 203.0f / static_cast<float>(nh);
        for (int y = 0; y < nh; ++y) {
            const int sourceY = static_cast<int>(static_cast<double>(y) * sy);
            for (int x = 0; x < nw; ++x) {
                const int sourceX = static_cast<int>(static_cast<double>(x) * sx);
                ASSERT_EQ(result.At(x, y), source.At(sourceX, sourceY)) << nw << "x" << nh << " at " << x << "," << y;
            }
        }
    }
}

TEST(ResampleDialogTest, KeepsTheAspectRatioWhileTyping) {
    // The ratio is width over height: a typed width is divided by it and a typed height multiplied
    // by it.
    const double aspect = ResampleAspectRatio(100, 50);
    EXPECT_EQ(aspect, 2.0);
    struct Case {
        const char* typed;
        bool widthTyped;
        int other;
    };
    // A result of 0 means that the other box is not updated. Leading blanks are skipped and
    // reading stops at the first character that is no digit, so "12abc" counts as 12 and gives 6.
    const Case cases[] = {
        {"51", true, 26},   // 25.5 rounds up
        {"50", true, 25},   {"26", false, 52}, {" 7", false, 14}, {"12abc", true, 6},
        {"abc", true, 0},   {"", false, 0},    {"0", true, 0},    {"-5", false, 0},
        {"1", true, 1},     // 0.5 rounds to 1
        {"99999999999", false, 0},  // past the int range: the other box is left alone
    };
    for (const auto& c : cases) {
        const int other = c.widthTyped ? HeightForTypedWidth(c.typed, aspect) : WidthForTypedHeight(c.typed, aspect);
        EXPECT_EQ(other, c.other) << '"' << c.typed << '"';
    }
    // The ratio is a single-precision quotient widened to double.
    EXPECT_EQ(ResampleAspectRatio(1, 3), static_cast<double>(1.0f / 3.0f));
    // 3 times the widened ratio is slightly more than 1, and rounding brings it back to 1.
    EXPECT_EQ(WidthForTypedHeight("3", ResampleAspectRatio(1, 3)), 1);
}

TEST(ResampleDialogTest, RequestedSizes) {
    struct Case {
        const char* text;
        int size;
    };
    // Here unusable text gives 1, the smallest size an image can have, whereas the typing helpers
    // above give 0 for it.
    const Case cases[] = {{"640", 640}, {"", 1}, {"abc", 1}, {"0", 1}, {"-3", 1}, {"12px", 12}, {"  +8", 8}};
    for (const auto& c : cases) EXPECT_EQ(RequestedSize(c.text), c.size) << '"' << c.text << '"';
}

TEST(ResampleCommandTest, ReplacesTheImageAndHandsBackTheOldBlock) {
    OwnedImage image = RandomImage(40, 30, 9);
    const std::vector<Pixel> before = image.Pixels();
    Pixel* oldBlock = image.image.pixels;
    // The expected image has to be computed before the command runs, because the command puts a
    // new block into the handle.
    const OwnedImage expected(ResampleImage(oldBlock, 40, 30, 20, 17));
    EditResult result = ResampleCommand(image.image, {20, 17, false, false});
    // The returned block belongs to the caller, and this wrapper frees it. The pointer check below
    // shows that it is the original block itself and not a copy.
    const OwnedImage undo(result.undo);
    EXPECT_EQ(result.outcome, EditOutcome::Replaced);
    EXPECT_EQ(undo.image.pixels, oldBlock);
    EXPECT_EQ(undo.Pixels(), before);
    EXPECT_EQ(image.image.width, 20);
    EXPECT_EQ(image.image.height, 17);
    EXPECT_EQ(image.Pixels(), expected.Pixels());
}

TEST(ResampleCommandTest, SharpensTheResultWhenAsked) {
    OwnedImage image = RandomImage(40, 30, 10);
    const OwnedImage nearest(ResizeNearest(image.image.pixels, 40, 30, 25, 25));
    // Sharpening is applied to the resized image, not to the source. In the request the third
    // field selects the nearest-pixel resize and the fourth asks for sharpening.
    const OwnedImage expected(Convolve3x3(kSharpenMoreKernel, nearest.image.pixels, 25, 25));
    EditResult result = ResampleCommand(image.image, {25, 25, true, true});
    const OwnedImage undo(result.undo);
    EXPECT_EQ(result.outcome, EditOutcome::Replaced);
    EXPECT_EQ(image.Pixels(), expected.Pixels());
}

TEST(ResampleCommandTest, AWidthOverTheLimitIsRefusedByTheResamplerButNotByTheResize) {
    OwnedImage image = RandomImage(2, 1, 11);
    const std::vector<Pixel> before = image.Pixels();
    // The width is over the resampler's limit of 65536. The command then leaves the image alone
    // and returns a null undo, so there is no block to free.
    const EditResult refused = ResampleCommand(image.image, {70000, 1, false, false});
    EXPECT_EQ(refused.outcome, EditOutcome::Unchanged);
    EXPECT_TRUE(refused.undo.IsNull());
    EXPECT_EQ(image.Pixels(), before);

    // The refused command left the image as it was, so the same 2 x 1 source serves for the
    // resize, which has no such limit.
    EditResult resized = ResampleCommand(image.image, {70000, 1, true, false});
    const OwnedImage undo(resized.undo);
    EXPECT_EQ(resized.outcome, EditOutcome::Replaced);
    EXPECT_EQ(image.image.width, 70000);
    EXPECT_EQ(image.At(0, 0), before[0]);
    // The last column maps to 69999 x 2 / 70000 = 1.99997, which truncates to source column 1.
    EXPECT_EQ(image.At(69999, 0), before[1]);
}

}  // namespace
}  // namespace brivel
