/*
 * Checks ScaleForDisplay pixel for pixel against a slow reference and against results worked out
 * by hand. ReferenceScale averages 2 x 2 blocks when both sides are exactly halved, interpolates
 * when both sides grow, and otherwise takes a weighted area average, which includes growth on one
 * side alone. The first method carries alpha over; the other two leave it at 0. Because the
 * comparison is exact, the reference must also repeat the scaler's truncations and guard shift.
 */
#include "PixelTestImages.h"
#include "ScaleForDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace brivel {
namespace {

using test::Channel;
using test::ImageOf;
using test::OwnedImage;
using test::RandomImage;

// The display scaler cell by cell, straight from its definition, without tables or threads.
std::vector<Pixel> ReferenceScale(const PixelImage& src, int nw, int nh) {
    const int w = src.width, h = src.height;
    // Starts at zero, which the |= below relies on; a channel that is not written, such as alpha,
    // stays 0.
    std::vector<Pixel> out(static_cast<std::size_t>(nw) * nh);
    // Coordinates are moved to the nearest edge pixel. A source side of one pixel needs this,
    // because interpolation then asks for index -1.
    auto at = [&](int x, int y, int c) {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return static_cast<long long>(Channel(src.pixels[static_cast<std::size_t>(y) * w + x], c));
    };
    if (w == 2 * nw && h == 2 * nh) {
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x)
                for (int c = 0; c < 4; ++c) {
                    const long long sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) + at(2 * x + 1, 2 * y + 1, c);
                    out[static_cast<std::size_t>(y) * nw + x] |= static_cast<Pixel>(sum >> 2) << (8 * c);
                }
        return out;
    }
    // Steps are in 1/256 of a source pixel. Positions are truncated from them, so computing them
    // in double instead of float could move a position by one and break the exact comparison.
    const float xs = static_cast<float>(w * 256) / static_cast<float>(nw);
    const float ys = static_cast<float>(h * 256) / static_cast<float>(nh);
    if (w < nw && h < nh) {
        for (int y = 0; y < nh; ++y) {
            // The limit lies 1/256 before the last row, so row iy + 1 still exists. For h = 1 it
            // is 256 - 257 = -1, which gives iy = -1 and fy = 255, and both rows clamp to row 0.
            const long long py = std::min<long long>(static_cast<long long>(static_cast<float>(y) * ys), h * 256LL - 257);
            for (int x = 0; x < nw; ++x) {
                const long long px = std::min<long long>(static_cast<long long>(static_cast<float>(x) * xs), w * 256LL - 257);
                // Floor takes a position of -1 to index -1; integer division would give 0 and a
                // negative fraction.
                const int ix = static_cast<int>(std::floor(px / 256.0)), iy = static_cast<int>(std::floor(py / 256.0));
                const long long fx = px - 256LL * ix, fy = py - 256LL * iy;
                for (int c = 0; c < 3; ++c) {
                    const long long sum = (256 - fy) * (256 - fx) * at(ix, iy, c) + (256 - fy) * fx * at(ix + 1, iy, c) +
                                          fy * (256 - fx) * at(ix, iy + 1, c) + fy * fx * at(ix + 1, iy + 1, c);
                    out[static_cast<std::size_t>(y) * nw + x] |= static_cast<Pixel>(sum >> 16) << (8 * c);
                }
            }
        }
        return out;
    }
    // The product estimates the source cells under one output pixel, and e is about that count
    // divided by 256. For 4000 x 300 to 10 x 1 it is 301 x 401 = 120701 cells, e = 471 and a shift
    // of 9. The 64-bit sums here need no such guard, but the shift truncates weights and so
    // affects the result.
    const float e = static_cast<float>((h / nh + 1) * (w / nw + 1)) * 16777216.0f / 4294967040.0f;
    const int shift = e > 1.0f ? std::min(15, static_cast<int>(std::ceil(std::log2(e)))) : 0;
    struct Cell {
        int index;
        long long weight;
    };
    // Lists the source cells under output i along one axis, with their weights. From 3 to 2 the
    // step is 384, so output 0 runs from 0 to 384 and takes cell 0 with 256 and cell 1 with 384 %
    // 256 = 128.
    auto span = [](int i, float step, int oldLength, int newLength, bool rows) {
        const long long start = static_cast<long long>(static_cast<float>(i) * step);
        long long end = oldLength < newLength ? start + 256 : static_cast<long long>(static_cast<float>(i + 1) * step);
        // From 3 to 2, output 1 would end at 768. Limited to 767 it ends in cell 2 with weight
        // 255; unlimited, cell 2 would weigh 256 and a cell 3 outside the image would be listed.
        const bool limited = end > oldLength * 256LL - 1;
        if (limited) end = oldLength * 256LL - 1;
        std::vector<Cell> cells;
        for (long long k = start / 256; k <= end / 256; ++k) {
            long long weight = 256;
            // A window inside a single cell needs no partial weight, since dividing by the total
            // cancels it.
            if (start / 256 == end / 256) weight = 256;
            else if (k == start / 256) weight = 256 - start % 256;
            else if (k == end / 256) weight = rows && limited ? 255 : end % 256;
            cells.push_back({static_cast<int>(k), weight});
        }
        return cells;
    };
    for (int y = 0; y < nh; ++y) {
        const auto rows = span(y, ys, h, nh, true);
        for (int x = 0; x < nw; ++x) {
            const auto columns = span(x, xs, w, nw, false);
            long long sums[3] = {0, 0, 0}, total = 0;
            for (const Cell& r : rows)
                for (const Cell& col : columns) {
                    // The shift truncates each product before it is added, so the divisor has to
                    // be the sum of these shifted weights and not the window's area.
                    const long long weight = (col.weight * r.weight) >> shift;
                    for (int c = 0; c < 3; ++c) sums[c] += weight * at(col.index, r.index, c);
                    total += weight;
                }
            for (int c = 0; c < 3; ++c) out[static_cast<std::size_t>(y) * nw + x] |= static_cast<Pixel>(sums[c] / total) << (8 * c);
        }
    }
    return out;
}

TEST(ScaleForDisplayTest, MatchesTheCellByCellDefinition) {
    struct Case {
        int width, height, newWidth, newHeight;
    };
    const Case cases[] = {
        {8, 6, 4, 3},        {3, 2, 7, 5},       {1, 1, 4, 3},      {1, 5, 3, 9},     {100, 80, 33, 27},
        {10, 3, 4, 9},       {3, 10, 9, 4},      {9, 9, 9, 4},      {7, 7, 7, 7},     {5, 5, 1, 1},
        {1000, 700, 300, 200}, {640, 480, 1000, 900}, {1200, 800, 600, 400}, {4000, 300, 10, 1}, {3000, 3000, 7, 9},
    };
    for (const auto& form : test::kLoopForms) {
        const test::UseLoopForm use(form);
        // Restarting the seed gives every loop form the same sequence of images.
        unsigned seed = 100;
        for (const auto& c : cases) {
            const OwnedImage source = RandomImage(c.width, c.height, seed++);
            const OwnedImage result(ScaleForDisplay(source.image.pixels, c.width, c.height, c.newWidth, c.newHeight));
            ASSERT_FALSE(result.image.IsNull());
            EXPECT_EQ(result.Pixels(), ReferenceScale(source.image, c.newWidth, c.newHeight))
                << form.name << ": " << c.width << "x" << c.height << " -> " << c.newWidth << "x" << c.newHeight;
        }
    }
}

TEST(ScaleForDisplayTest, HalfSizeAveragesTwoByTwoBlocksWithAlpha) {
    // 4 x 2 -> 2 x 1: (a + b + c + d) >> 2 in every channel, alpha included, truncated.
    const OwnedImage source = ImageOf(4, 2, {0x04030201u, 0x08070605u, 0xFF000000u, 0xFF000000u,
                                             0x0C0B0A09u, 0x100F0E0Du, 0xFF0000FFu, 0x00000001u});
    const OwnedImage result(ScaleForDisplay(source.image.pixels, 4, 2, 2, 1));
    ASSERT_FALSE(result.image.IsNull());
    // Left block: blue (1+5+9+13)/4 = 7, green 8, red 9, alpha 10. Right block: blue (255+1)/4 = 64,
    // alpha (255+255+255)/4 = 191.
    EXPECT_EQ(result.Pixels(), (std::vector<Pixel>{0x0A090807u, 0xBF000040u}));
}

TEST(ScaleForDisplayTest, ThreeByThreeToTwoByTwoAreaAveragesAndClearsAlpha) {
    // Columns and rows: output 0 spans source 0 (weight 256) and 1 (128); output 1 spans source 1 (128)
    // and 2 (255, the end limited to 3 x 256 - 1).
    const OwnedImage source = ImageOf(3, 3, {test::Grey(0), test::Grey(90), test::Grey(180),
                                             test::Grey(30), test::Grey(120), test::Grey(210),
                                             test::Grey(60), test::Grey(150), test::Grey(240)});
    // The weights along one axis add up to 256 + 128 = 384 for output 0 and 128 + 255 = 383 for
    // output 1, hence the divisors 384 x 384 = 147456 and 383 x 383 = 146689 below.
    const OwnedImage result(ScaleForDisplay(source.image.pixels, 3, 3, 2, 2));
    ASSERT_FALSE(result.image.IsNull());
    // (0,0): (32768 x 90 + 32768 x 30 + 16384 x 120) / 147456 = 40.
    // (1,1): (16384 x 120 + 32640 x 210 + 32640 x 150 + 65025 x 240) / 146689 = 199.9 -> 199.
    EXPECT_EQ(result.At(0, 0), test::Grey(40, 0));
    EXPECT_EQ(result.At(1, 1), test::Grey(199, 0));
    for (const Pixel p : result.Pixels()) EXPECT_EQ(p >> 24, 0u);
}

TEST(ScaleForDisplayTest, EnlargingInterpolatesBetweenNeighbours) {
    // 2 x 1 -> 4 x 2: xs = 128; columns at 0, 128, 256 and 384, limited to 2 x 256 - 257 = 255, so the
    // last two both sit at fraction 255 between the pixels: (1 x 0 + 255 x 200) x 256 >> 16 = 199.
    const OwnedImage source = ImageOf(2, 1, {test::Grey(0), test::Grey(200)});
    const OwnedImage result(ScaleForDisplay(source.image.pixels, 2, 1, 4, 2));
    ASSERT_FALSE(result.image.IsNull());
    // Column 128 lies halfway: (128 x 0 + 128 x 200) x 256 >> 16 = 100. Both output rows are equal
    // because the single source row serves as upper and lower neighbour.
    const std::vector<Pixel> row = {test::Grey(0, 0), test::Grey(100, 0), test::Grey(199, 0), test::Grey(199, 0)};
    EXPECT_EQ(result.Pixels(), (std::vector<Pixel>{row[0], row[1], row[2], row[3], row[0], row[1], row[2], row[3]}));
}

TEST(ScaleForDisplayTest, GuardShift) {
    struct Case {
        int width, height, newWidth, newHeight, shift;
    };
    const Case cases[] = {
        {6000, 4000, 1620, 1080, 0},  // (3 + 1) x (3 + 1) = 16 cells: far from overflowing
        {4000, 4000, 250, 250, 1},    // 17 x 17 = 289: e = 1.13
        {4000, 4000, 10, 10, 10},     // 401 x 401: e = 628.1
        {100000, 5000, 1, 1, 15},     // limited to 15
        {100, 100, 200, 200, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DisplayGuardShift(c.width, c.height, c.newWidth, c.newHeight), c.shift)
            << c.width << "x" << c.height << " -> " << c.newWidth << "x" << c.newHeight;
    }
}

TEST(ScaleForDisplayTest, ReusedTablesGiveTheSameResultAfterAWiderCall) {
    const OwnedImage small = RandomImage(50, 40, 1);
    const OwnedImage wide = RandomImage(900, 40, 2);
    const OwnedImage first(ScaleForDisplay(small.image.pixels, 50, 40, 20, 15));
    // Table entries left over from this 700-column call would show up in the narrower call that
    // follows.
    const OwnedImage between(ScaleForDisplay(wide.image.pixels, 900, 40, 700, 30));
    const OwnedImage again(ScaleForDisplay(small.image.pixels, 50, 40, 20, 15));
    ASSERT_FALSE(again.image.IsNull());
    EXPECT_EQ(first.Pixels(), again.Pixels());
    // Two equally wrong results would pass the check above, so the reference decides as well.
    EXPECT_EQ(again.Pixels(), ReferenceScale(small.image, 20, 15));
}

// A zero or negative target size and a null source each give a null image.
TEST(ScaleForDisplayTest, RefusesInvalidSizes) {
    const OwnedImage source = RandomImage(4, 4, 3);
    EXPECT_TRUE(ScaleForDisplay(source.image.pixels, 4, 4, 0, 2).IsNull());
    EXPECT_TRUE(ScaleForDisplay(source.image.pixels, 4, 4, 2, -1).IsNull());
    EXPECT_TRUE(ScaleForDisplay(nullptr, 4, 4, 2, 2).IsNull());
}

}  // namespace
}  // namespace brivel
