/*
 * Paints on small in-memory images and compares the pixels that changed with points written out by
 * hand or computed by a second algorithm. Drawn turns an image into a set of coordinates, which
 * ReferenceLine and ReferenceEllipse also produce, so whole shapes compare with one equality.
 * Colour and alpha need separate pixel checks, since the sets hold positions only. An edit that
 * saves the old pixels returns them as a block of its own, which an UndoHolder takes over to free
 * while OwnedImage frees the current one. Tests that depend on configured shape colours create
 * PrivateSettings before drawing.
 */
#include "ColourText.h"
#include "Drawing.h"
#include "EditTestImages.h"
#include "SettingsStore.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

namespace brivel {
namespace {

using test::OwnedImage;
using Points = std::set<std::pair<int, int>>;

// A pixel counts as drawn when it differs from the background, so the drawing colour must differ
// from it too. The set drops the order and any repeated writes.
Points Drawn(OwnedImage& img, Pixel background) {
    Points points;
    for (int y = 0; y < img.image.height; ++y)
        for (int x = 0; x < img.image.width; ++x)
            if (img.at(x, y) != background) points.insert({x, y});
    return points;
}

TEST(DrawLineTest, BresenhamTable) {
    struct Case {
        int x0, y0, x1, y1;
        Points expected;
    };
    // The first line has dx 5, dy 2 and starts with err 2: x moves alone to (1, 0), leaving err 0,
    // then both axes move to (2, 1). The second case is the same line reversed and must give the
    // same points.
    const Case cases[] = {
        {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {5, 2, 0, 0, {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {2, 0, 2, 3, {{2, 0}, {2, 1}, {2, 2}, {2, 3}}},
        {0, 3, 3, 0, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
        {1, 1, 1, 1, {{1, 1}}},
        // err = -dy/2 = -2 (dx 1, dy 5): steps in y, x moves once half way.
        {0, 0, 1, 5, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}, {1, 5}}},
    };
    for (const Case& c : cases) {
        OwnedImage img(8, 8, 0);
        DrawLine(img.image, c.x0, c.y0, c.x1, c.y1, 0xFFFF0000);
        EXPECT_EQ(Drawn(img, 0), c.expected) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    }
}

// The walk exactly as the rule states it, one step at a time, as the reference.
Points ReferenceLine(int x0, int y0, int x1, int y1, int w, int h) {
    Points p;
    // A step of -1 for equal coordinates does no harm: with dx 0 the error stays at or below 0 and
    // x never moves.
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = (dx > dy ? dx : -dy) / 2;
    for (;;) {
        // Points outside are skipped but still walked, so clipping cannot shift the pixels that
        // lie inside.
        if (x0 >= 0 && y0 >= 0 && x0 < w && y0 < h) p.insert({x0, y0});
        // The end is tested after plotting, so a line whose ends coincide still gives one point.
        if (x0 == x1 && y0 == y1) break;
        // Both tests need the error from before this step. From (0, 0) to (5, 2), e is 2 and the x
        // step lowers err to 0; testing that against dy would move y too early, to (1, 1).
        const int e = err;
        if (e > -dx) err -= dy, x0 += sx;
        if (e < dy) err += dx, y0 += sy;
    }
    return p;
}

TEST(DrawLineTest, MatchesStepByStepWalkInEveryOctantAndClipping) {
    std::uint32_t seed = 99;
    // The fixed seed repeats the same rounds on every run. The shift discards the low bits, which
    // in such a generator repeat after short periods.
    auto next = [&](int range) { return static_cast<int>(((seed = seed * 1664525u + 1013904223u) >> 8) % range); };
    for (int round = 0; round < 3000; ++round) {
        const int w = 1 + next(20), h = 1 + next(20);
        // Ends range from -20 to 39 while the sides are 1 to 20, so lines start, end or pass
        // outside on every side.
        const int x0 = next(60) - 20, y0 = next(60) - 20, x1 = next(60) - 20, y1 = next(60) - 20;
        OwnedImage img(w, h, 0);
        DrawLine(img.image, x0, y0, x1, y1, 1);
        ASSERT_EQ(Drawn(img, 0), ReferenceLine(x0, y0, x1, y1, w, h))
            << x0 << "," << y0 << " -> " << x1 << "," << y1 << " in " << w << "x" << h;
    }
}

TEST(DrawLineTest, PartlyOutsideIsDrawnWhereInside) {
    OwnedImage img(4, 4, 0);
    DrawLine(img.image, -2, 1, 10, 1, 7);
    EXPECT_EQ(Drawn(img, 0), (Points{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
    OwnedImage far(3, 3, 0);
    // The ends are 4000000000 apart, more than a 32-bit int holds, and far too many steps for
    // ReferenceLine; the expected diagonal is therefore written out.
    DrawLine(far.image, -2000000000, -2000000000, 2000000000, 2000000000, 7);
    EXPECT_EQ(Drawn(far, 0), (Points{{0, 0}, {1, 1}, {2, 2}}));
}

TEST(DrawingAlphaTest, FollowsTheImagesAlpha) {
    OwnedImage varying(2, 1, {0x00000000, 0xFF000000});
    EXPECT_EQ(DrawingAlpha(varying.image), 255u);
    OwnedImage zero(2, 1, {0x00000000, 0x00FFFFFF});
    EXPECT_EQ(DrawingAlpha(zero.image), 0u);
}

TEST(ShapeTest, ColoursFromSettingsWithDefaults) {
    test::PrivateSettings settings;
    EXPECT_EQ(ReadShapeColour(ShapeColourSetting::Box), 0x000000u);
    EXPECT_EQ(ReadShapeColour(ShapeColourSetting::Ellipse), 0xFF0000u);
    EXPECT_EQ(ReadShapeColour(ShapeColourSetting::Rectangle), 0xFF0000u);
    EXPECT_EQ(ReadShapeColour(ShapeColourSetting::Line), 0xFF0000u);
    ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "BoxColour", "#00FF80"));
    ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "LineColour", ""));
    EXPECT_EQ(ReadShapeColour(ShapeColourSetting::Box), 0x00FF80u);
    EXPECT_EQ(ReadShapeColour(ShapeColourSetting::Line), 0xFF0000u);
}

TEST(ShapeTest, RectangleInFullSelectionKeepsOffTheEdges) {
    test::PrivateSettings settings;
    OwnedImage img(100, 50, 0xFFFFFFFF);
    test::UndoHolder undo;
    EditResult r = DrawRectangleInSelection(img.image, ImageRect{0, 0, 100, 50});
    undo.undo = r.undo;
    EXPECT_EQ(r.outcome, EditOutcome::ChangedInPlace);
    Points expected;
    // The corners (99, 1) and (1, 49) come from the loop over y and the loop over x respectively;
    // (99, 49) is in neither and stays unpainted.
    for (int x = 1; x < 99; ++x) expected.insert({x, 1}), expected.insert({x, 49});
    for (int y = 1; y < 49; ++y) expected.insert({1, y}), expected.insert({99, y});
    EXPECT_EQ(Drawn(img, 0xFFFFFFFF), expected);
    EXPECT_EQ(img.at(1, 1), 0xFFFF0000u);  // red; alpha of the first pixel (uniform 255)
    EXPECT_FALSE(expected.count({99, 49}));
    ASSERT_FALSE(r.undo.IsNull());
    // Index 101 is 1 x 100 + 1, the pixel (1, 1) painted red above; the undo block still has it
    // white.
    EXPECT_EQ(r.undo.pixels[101], 0xFFFFFFFFu);
}

TEST(ShapeTest, BoxUnsetIsBlackAndKeepsImageAlpha) {
    test::PrivateSettings settings;
    OwnedImage img(6, 5, 0x00FFFFFF);  // alpha uniformly 0: drawn pixels keep alpha 0
    test::UndoHolder undo;
    undo.undo = FillBoxInSelection(img.image, ImageRect{2, 1, 4, 3}).undo;
    // Right and bottom are exclusive: 2 to 4 and 1 to 3 cover two columns and two rows.
    EXPECT_EQ(Drawn(img, 0x00FFFFFF), (Points{{2, 1}, {3, 1}, {2, 2}, {3, 2}}));
    EXPECT_EQ(img.at(2, 1), 0x00000000u);
    EXPECT_EQ(FillBoxInSelection(img.image, ImageRect{7, 0, 9, 3}).outcome, EditOutcome::Unchanged);
}

// The midpoint ellipse worked in the test from the same recurrence, as the oracle for the shape.
Points ReferenceEllipse(int cx, int cy, int rx, int ry) {
    Points p;
    // One quadrant is mirrored into four; points on an axis coincide and the set merges them.
    auto plot = [&](long x, long y) {
        for (auto [sx, sy] : {std::pair{1, 1}, {-1, 1}, {1, -1}, {-1, -1}}) p.insert({int(cx + sx * x), int(cy + sy * y)});
    };
    long a2 = long(rx) * rx, b2 = long(ry) * ry;
    // Walks from the top, one column at a time, while the outline is flatter than it is steep. For
    // radii 11 and 6, s starts at -1259 and first turns positive, 469, at x = 4; (4, 6) is plotted
    // and y is 5 from the next column. The s update must use y before it is lowered.
    for (long x = 0, y = ry, s = 2 * b2 + a2 * (1 - 2 * ry); b2 * x <= a2 * y; ++x) {
        plot(x, y);
        if (s >= 0) s += 4 * a2 * (1 - y), --y;
        s += b2 * (4 * x + 6);
    }
    // The steep part is walked from the side, one row at a time, as stepping by column would leave
    // gaps there.
    for (long x = rx, y = 0, s = 2 * a2 + b2 * (1 - 2 * rx); a2 * y <= b2 * x; ++y) {
        plot(x, y);
        if (s >= 0) s += 4 * b2 * (1 - x), --x;
        s += a2 * (4 * y + 6);
    }
    return p;
}

TEST(ShapeTest, EllipseInSelectionIsCentredWithRadii) {
    test::PrivateSettings settings;
    OwnedImage img(40, 30, 0xFF000000);
    test::UndoHolder undo;
    undo.undo = DrawEllipseInSelection(img.image, ImageRect{10, 10, 31, 21}).undo;
    const Points drawn = Drawn(img, 0xFF000000);
    // The centre is (41 / 2, 31 / 2) = (20, 15). The radii are half of 21 and 11 rounded up, so
    // the outline reaches one pixel beyond the selection. The image leaves room for that, because
    // the reference does not clip.
    EXPECT_EQ(drawn, ReferenceEllipse(20, 15, 11, 6));
    // The extreme points of the outline: (cx +- rx, cy) and (cx, cy +- ry).
    for (auto p : {std::pair{9, 15}, {31, 15}, {20, 9}, {20, 21}}) EXPECT_TRUE(drawn.count(p)) << p.first << "," << p.second;
    // The set sorts by x first, so its ends are the leftmost and rightmost columns.
    EXPECT_EQ(drawn.begin()->first, 9);
    EXPECT_EQ(drawn.rbegin()->first, 31);
}

TEST(ShapeTest, CircleOutlineIsSymmetricAndClose) {
    OwnedImage img(41, 41, 0);
    DrawEllipse(img.image, 20, 20, 15, 15, 1);
    for (auto [x, y] : Drawn(img, 0)) {
        const double d = std::sqrt(double((x - 20) * (x - 20) + (y - 20) * (y - 20)));
        EXPECT_NEAR(d, 15.0, 1.0) << x << "," << y;
        EXPECT_EQ(img.at(y, x), 1u);  // symmetric about the diagonal
    }
}

TEST(RoundCornersTest, RadiusAndCornerPixels) {
    OwnedImage img(60, 30, 0xFF00FF00);  // green background: corners become its inverse, alpha 0
    test::UndoHolder undo;
    EditResult r = RoundCorners(img.image);
    undo.undo = r.undo;
    ASSERT_EQ(r.outcome, EditOutcome::ChangedInPlace);
    const Pixel corner = 0x00FF00FF;
    // r = 5: in the top-left square (x, y) is set when (5 - x)^2 + (5 - y)^2 > 25.
    Points expected;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            if ((5 - x) * (5 - x) + (5 - y) * (5 - y) > 25) {
                expected.insert({x, y});
                expected.insert({59 - x, y});
                expected.insert({x, 29 - y});
                expected.insert({59 - x, 29 - y});
            }
    EXPECT_EQ(Drawn(img, 0xFF00FF00), expected);
    EXPECT_EQ(img.at(0, 0), corner);
    EXPECT_EQ(img.at(58, 28), corner);     // mirrored into the bottom-right square
    EXPECT_EQ(img.at(1, 1), corner);       // 16 + 16 > 25
    EXPECT_EQ(img.at(2, 1), 0xFF00FF00u);  // 9 + 16 = 25: stays

    OwnedImage thin(5, 100, 1);
    EXPECT_EQ(RoundCorners(thin.image).outcome, EditOutcome::Unchanged);
}

TEST(AddBordersTest, TopBandOfWhiteWithAlphaZero) {
    OwnedImage img(20, 20, 0xFF112233);
    test::UndoHolder undo;
    // The last three texts parse to 0, so only the top grows, by 10 rows.
    EditResult r = AddBorders(img.image, ParseBorderWidth("10"), ParseBorderWidth("0"), ParseBorderWidth("x"),
                              ParseBorderWidth("-5"), ParseColourText("#FFFFFF"));
    undo.undo = r.undo;
    ASSERT_EQ(r.outcome, EditOutcome::Replaced);
    ASSERT_EQ(img.image.width, 20);
    ASSERT_EQ(img.image.height, 30);
    EXPECT_EQ(img.at(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(img.at(19, 9), 0x00FFFFFFu);
    EXPECT_EQ(img.at(0, 10), 0xFF112233u);
    EXPECT_EQ(img.at(19, 29), 0xFF112233u);
    EXPECT_EQ(r.undo.width, 20);
    EXPECT_EQ(r.undo.height, 20);
}

TEST(AddBordersTest, AllSidesAndRefusals) {
    OwnedImage img(2, 1, {1, 2});
    test::UndoHolder undo;
    // The widths go top, left, right, bottom: 2 + 2 + 1 = 5 columns and 1 + 1 + 0 = 2 rows.
    undo.undo = AddBorders(img.image, 1, 2, 1, 0, 9).undo;
    ASSERT_EQ(img.image.width, 5);
    EXPECT_EQ(img.Pixels(), (std::vector<Pixel>{9, 9, 9, 9, 9, 9, 9, 1, 2, 9}));
    EXPECT_EQ(AddBorders(img.image, 0, 0, 0, 0, 9).outcome, EditOutcome::Unchanged);
    // The new width would be 4294967269, which wraps to -27 in a 32-bit int; the call must refuse
    // and leave the image as it was.
    EditResult huge = AddBorders(img.image, 0, 0x7FFFFFF0, 0x7FFFFFF0, 0, 9);
    EXPECT_EQ(huge.outcome, EditOutcome::OutOfMemory);
    EXPECT_EQ(img.image.width, 5);
}

TEST(AddBordersTest, WidthTextParsing) {
    const std::pair<const char*, int> cases[] = {
        {"12", 12}, {" 7", 7}, {"+3", 3}, {"-4", 0}, {"abc", 0}, {"", 0}, {"5px", 5}, {"99999999999999", 0x7FFFFFFF},
    };
    for (auto [text, expected] : cases) EXPECT_EQ(ParseBorderWidth(text), expected) << text;
    EXPECT_EQ(ParseBorderWidth(nullptr), 0);
    OwnedImage img(1, 1, {0x80A0B0C0});
    EXPECT_EQ(InitialBorderColourText(img.image), "#A0B0C0");
}

TEST(SelectedColourTest, CentreOfSelection) {
    OwnedImage img(10, 10, 0);
    img.at(4, 6) = 0xFF0A141E;
    // The centre is ((2 + 7) / 2, (4 + 9) / 2) = (4, 6), rounded down, the one pixel coloured
    // above.
    const auto colour = SelectedColourAt(img.image, ImageRect{2, 4, 7, 9});
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->red, 10);
    EXPECT_EQ(colour->green, 20);
    EXPECT_EQ(colour->blue, 30);
    EXPECT_EQ(colour->text, "#0A141E");
    EXPECT_FALSE(SelectedColourAt(img.image, ImageRect{10, 0, 12, 2}));
}

TEST(PolylineTest, DrawsConnectedSegmentsInLineColour) {
    test::PrivateSettings settings;
    OwnedImage img(6, 6, 0xFF000000);
    const int points[] = {0, 0, 3, 0, 3, 3, 7};  // the odd last number is ignored
    DrawPolyline(img.image, points, 7);
    EXPECT_EQ(Drawn(img, 0xFF000000), (Points{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}}));
    EXPECT_EQ(img.at(3, 3), 0xFFFF0000u);

    // From the command line's list; fewer than four numbers draw nothing.
    OwnedImage other(6, 6, 0xFF000000);
    PtrVector list;
    // Three numbers make one point and a half; the 2 appended later completes the segment from (5,
    // 5) up to (5, 2).
    for (PtrVector::Item v : {5, 5, 5}) ASSERT_TRUE(list.Append(v));
    DrawPolyline(other.image, list);
    EXPECT_TRUE(Drawn(other, 0xFF000000).empty());
    ASSERT_TRUE(list.Append(2));
    DrawPolyline(other.image, list);
    EXPECT_EQ(Drawn(other, 0xFF000000), (Points{{5, 2}, {5, 3}, {5, 4}, {5, 5}}));
}

}  // namespace
}  // namespace brivel
