/*
 * Checks quarter turns, flips, half swaps, crops, joins, background estimates and border trimming
 * against pixel lists written out by hand, or against an index formula where the image is too
 * large for a list. A test builds an image, passes its handle to the operation, which edits that
 * handle in place, and then compares outcome, size and pixels. Crops and joins also return the
 * earlier image as an undo block. Tests that expect one store it in a holder before the first
 * ASSERT, because a failing ASSERT leaves the test function at once.
 */
#include "EditTestImages.h"
#include "Geometry.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace brivel {
namespace {

using test::FillDistinct;
using test::OwnedImage;

TEST(RotateTest, ClockwiseTopRowIsLeftColumnFromBottom) {
    // 3 x 2:  a b c      turned clockwise (2 x 3):  d a
    //         d e f                                  e b
    //                                                f c
    OwnedImage img(3, 2, {'a', 'b', 'c', 'd', 'e', 'f'});
    // A turn reports Replaced but returns no undo image, unlike a crop or a join.
    EditResult r = RotateQuarterTurn(img.image, true);
    EXPECT_EQ(r.outcome, EditOutcome::Replaced);
    EXPECT_TRUE(r.undo.IsNull());
    // The size needs its own check: the pixels are compared as one flat list, in which a 2 x 3 and
    // a 3 x 2 image can look the same.
    ASSERT_EQ(img.image.width, 2);
    ASSERT_EQ(img.image.height, 3);
    EXPECT_EQ(img.Pixels(), (std::vector<Pixel>{'d', 'a', 'e', 'b', 'f', 'c'}));
}

TEST(RotateTest, CounterClockwise) {
    // a b c   turned counter-clockwise:  c f
    // d e f                              b e
    //                                    a d
    OwnedImage img(3, 2, {'a', 'b', 'c', 'd', 'e', 'f'});
    ASSERT_EQ(RotateQuarterTurn(img.image, false).outcome, EditOutcome::Replaced);
    EXPECT_EQ(img.Pixels(), (std::vector<Pixel>{'c', 'f', 'b', 'e', 'a', 'd'}));
}

TEST(RotateTest, FourTurnsEitherWayAndOpposedTurnsAreIdentity) {
    // The sizes cover a single pixel, a single column, a single row, and odd and even sides.
    for (auto [w, h] : {std::pair{1, 1}, {1, 7}, {7, 1}, {5, 3}, {64, 33}}) {
        OwnedImage img(w, h);
        FillDistinct(img.image);
        const auto original = img.Pixels();
        // The image is not rebuilt between directions, so the counter-clockwise round starts from
        // what the clockwise round left behind.
        for (bool clockwise : {true, false}) {
            for (int i = 0; i < 4; ++i) (void)RotateQuarterTurn(img.image, clockwise);
            EXPECT_EQ(img.Pixels(), original) << w << "x" << h;
        }
        (void)RotateQuarterTurn(img.image, true);
        (void)RotateQuarterTurn(img.image, false);
        EXPECT_EQ(img.Pixels(), original) << w << "x" << h;
        EXPECT_EQ(img.image.width, w);
    }
}

TEST(RotateTest, EveryPixelLandsWhereTheRuleSaysAcrossTiles) {
    // 130 and 67 leave remainders 2 and 3 for every power of two from 4 to 64, so a walk in square
    // tiles of such a size ends in partial tiles on both axes.
    const int w = 130, h = 67;
    for (bool clockwise : {true, false}) {
        OwnedImage img(w, h);
        FillDistinct(img.image);
        const auto src = img.Pixels();
        (void)RotateQuarterTurn(img.image, clockwise);
        // The size must hold before the loop runs, since the loop addresses the turned image by
        // coordinates that exist only if width and height were swapped.
        ASSERT_EQ(img.image.width, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Pixel expected = src[static_cast<std::size_t>(y) * w + x];
                // Clockwise, the source row counted from the bottom becomes the column: (0, 0)
                // lands at (66, 0) and (129, 0) at (66, 129). Counter-clockwise, the column
                // counted from the right becomes the row, so (0, 0) lands at (0, 129).
                const Pixel got = clockwise ? img.at(h - 1 - y, x) : img.at(y, w - 1 - x);
                ASSERT_EQ(got, expected) << x << "," << y << (clockwise ? " clockwise" : " counter-clockwise");
            }
    }
}

TEST(FlipTest, TableOfSmallCases) {
    struct Case {
        const char* name;
        EditResult (*op)(PixelImage&);
        int w, h;
        std::vector<Pixel> in, out;
    };
    // SwapHalves works on halves of width / 2 columns. With width 5 the halves are two columns
    // each and the last column stays put; with width 1 the half is empty and nothing moves.
    const std::vector<Case> cases = {
        {"vertical 2x3", FlipVertical, 2, 3, {1, 2, 3, 4, 5, 6}, {5, 6, 3, 4, 1, 2}},
        {"vertical one row", FlipVertical, 3, 1, {1, 2, 3}, {1, 2, 3}},
        {"horizontal 3x2", FlipHorizontal, 3, 2, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
        {"horizontal one column", FlipHorizontal, 1, 3, {1, 2, 3}, {1, 2, 3}},
        {"upside down 3x2", TurnUpsideDown, 3, 2, {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}},
        {"swap odd width a b c d e -> c d a b e", SwapHalves, 5, 1, {'a', 'b', 'c', 'd', 'e'}, {'c', 'd', 'a', 'b', 'e'}},
        {"swap even width", SwapHalves, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 4, 1, 2, 7, 8, 5, 6}},
        {"swap one column", SwapHalves, 1, 2, {1, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        OwnedImage img(c.w, c.h);
        // The copy has no bound of its own, so a row of the table must not list more than w * h
        // input pixels.
        std::copy(c.in.begin(), c.in.end(), img.image.pixels);
        EditResult r = c.op(img.image);
        // The outcome is ChangedInPlace even for the cases whose pixels end up as they were, such
        // as flipping a single row vertically.
        EXPECT_EQ(r.outcome, EditOutcome::ChangedInPlace) << c.name;
        EXPECT_TRUE(r.undo.IsNull()) << c.name;
        EXPECT_EQ(img.Pixels(), c.out) << c.name;
        EXPECT_EQ(img.image.width, c.w) << c.name;
    }
}

TEST(FlipTest, TwiceIsIdentity) {
    for (auto op : {FlipVertical, FlipHorizontal, TurnUpsideDown}) {
        OwnedImage img(9, 6);
        FillDistinct(img.image);
        const auto original = img.Pixels();
        op(img.image);
        // Without this check an operation that does nothing would pass as its own inverse.
        EXPECT_NE(img.Pixels(), original);
        op(img.image);
        EXPECT_EQ(img.Pixels(), original);
    }
}

TEST(CropTest, KeepsSelectionAndHandsBackTheUncroppedImage) {
    OwnedImage img(8, 9);
    FillDistinct(img.image);
    const auto original = img.Pixels();
    test::UndoHolder undo;
    // The right and bottom edges of a rectangle are exclusive: columns 2 to 4 and rows 3 to 6
    // remain, which gives 3 x 4.
    EditResult r = CropImage(img.image, ImageRect{2, 3, 5, 7});
    undo.undo = r.undo;
    ASSERT_EQ(r.outcome, EditOutcome::Replaced);
    ASSERT_EQ(img.image.width, 3);
    ASSERT_EQ(img.image.height, 4);
    // Pixel (x, y) of the crop comes from (x + 2, y + 3) in rows of 8: the first is original[26],
    // the last original[52].
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(img.at(x, y), original[(y + 3) * 8 + x + 2]);
    ASSERT_EQ(r.undo.width, 8);
    ASSERT_EQ(r.undo.height, 9);
    // 72 is 8 x 9, the whole uncropped image.
    EXPECT_EQ(std::vector<Pixel>(r.undo.pixels, r.undo.pixels + 72), original);
}

TEST(CropTest, SelectionIsClampedAndEmptySelectionDoesNothing) {
    OwnedImage img(4, 4);
    FillDistinct(img.image);
    // The selection starts at column 5 of a 4-wide image, so clamping leaves no columns. The next
    // one is inside the image but has equal left and right edges.
    EXPECT_EQ(CropImage(img.image, ImageRect{5, 0, 9, 3}).outcome, EditOutcome::Unchanged);
    EXPECT_EQ(CropImage(img.image, ImageRect{2, 2, 2, 3}).outcome, EditOutcome::Unchanged);
    test::UndoHolder undo;
    // Clamping gives columns 0 to 4 and rows 1 to 2, edges exclusive, hence a 4 x 1 result.
    EditResult r = CropImage(img.image, ImageRect{-3, 1, 99, 2});
    undo.undo = r.undo;
    EXPECT_EQ(r.outcome, EditOutcome::Replaced);
    EXPECT_EQ(img.image.width, 4);
    EXPECT_EQ(img.image.height, 1);
}

TEST(BackgroundEstimateTest, CornerRules) {
    // Corners TL, TR, BL, BR of a 2 x 2 image; the alpha byte never matters.
    struct Case {
        Pixel tl, tr, bl, br;
        std::uint32_t expected;
    };
    // A matching pair of corners gives the background only if the two remaining corners differ
    // from each other; otherwise the top-left corner decides. The result carries no alpha, so
    // 0xFF000005 counts as 5.
    const Case cases[] = {
        {1, 2, 2, 3, 2},              // TR == BL, TL != BR
        {1, 2, 3, 2, 2},              // TR == BR, TL != BL
        {1, 2, 3, 3, 3},              // BL == BR, TL != TR
        {1, 1, 1, 1, 1},              // all equal
        {1, 2, 3, 4, 1},              // no agreement: top-left
        {1, 2, 2, 1, 1},              // both diagonals agree: rule 1 fails (TL == BR), TL
        {0xFF000005, 0x00000005, 0x11000007, 0x22000005, 5},  // alpha ignored: TR == BR while TL != BL
    };
    for (const Case& c : cases) {
        OwnedImage img(2, 2, {c.tl, c.tr, c.bl, c.br});
        EXPECT_EQ(EstimateBackgroundColour(img.image), c.expected) << c.tl << " " << c.tr << " " << c.bl << " " << c.br;
    }
}

TEST(JoinTest, RightOfTallerImageFillsWithBackground) {
    OwnedImage img(30, 10, 0xFF123456);
    OwnedImage other(10, 20, 0xFF00FF00);
    test::UndoHolder undo;
    // The widths add up, 30 + 10, and the height is the larger of 10 and 20. That leaves rows 10
    // to 19 under the current image to be filled.
    EditResult r = JoinImages(img.image, other.image, JoinSide::Right);
    undo.undo = r.undo;
    ASSERT_EQ(r.outcome, EditOutcome::Replaced);
    ASSERT_EQ(img.image.width, 40);
    ASSERT_EQ(img.image.height, 20);
    EXPECT_EQ(img.at(0, 0), 0xFF123456u);
    EXPECT_EQ(img.at(29, 9), 0xFF123456u);
    EXPECT_EQ(img.at(30, 0), 0xFF00FF00u);
    EXPECT_EQ(img.at(39, 19), 0xFF00FF00u);
    EXPECT_EQ(img.at(0, 10), 0x00123456u);  // below the current image: background, alpha 0
    EXPECT_EQ(img.at(29, 19), 0x00123456u);
    // The undo image still has the size and pixels from before the join.
    EXPECT_EQ(r.undo.width, 30);
    EXPECT_EQ(r.undo.pixels[0], 0xFF123456u);
}

TEST(JoinTest, PlacementOnEverySide) {
    // Current 2 x 1 "cc", other 1 x 2 "o/o"; background of the current image is 'c' with alpha 0.
    const Pixel c = 'c', o = 'o', b = 'c';
    struct Case {
        JoinSide side;
        int w, h;
        std::vector<Pixel> out;
    };
    // Above and Below add the heights (1 + 2) and take the larger width; Left and Right add the
    // widths (2 + 1) and take the larger height. The smaller image is aligned to the left or top
    // edge, and the filler comes after it.
    const Case cases[] = {
        {JoinSide::Above, 2, 3, {o, b, o, b, c, c}},
        {JoinSide::Below, 2, 3, {c, c, o, b, o, b}},
        {JoinSide::Left, 3, 2, {o, c, c, o, b, b}},
        {JoinSide::Right, 3, 2, {c, c, o, b, b, o}},
    };
    for (const Case& k : cases) {
        OwnedImage img(2, 1, {c, c});
        OwnedImage other(1, 2, {o, o});
        test::UndoHolder undo;
        undo.undo = JoinImages(img.image, other.image, k.side).undo;
        ASSERT_EQ(img.image.width, k.w);
        ASSERT_EQ(img.image.height, k.h);
        EXPECT_EQ(img.Pixels(), k.out) << static_cast<int>(k.side);
    }
}

TEST(JoinTest, SeriesKeepsOneUndoLevelAndStopsAtFirstFailure) {
    std::map<std::string, Pixel> files = {{"one", 1}, {"two", 2}};
    int loads = 0;
    ImageFileLoader load = [&](const char* path) {
        ++loads;
        auto it = files.find(path);
        // A null image is how a loader reports failure.
        if (it == files.end()) return PixelImage{};
        PixelImage p = AllocateImage(1, 1);
        p.pixels[0] = it->second;
        return p;
    };
    OwnedImage img(1, 1, {9});
    const char* message = nullptr;
    test::UndoHolder undo;
    // The third name fails to load, so the fourth is not tried although it exists: three loads in
    // all.
    EditResult r = JoinImageFiles(img.image, {"one", "two", "missing", "one"}, JoinSide::Right, load, &message);
    undo.undo = r.undo;
    EXPECT_EQ(loads, 3);
    EXPECT_STREQ(message, "Could not load image");
    // The joins made before the failure are kept, so the outcome is Replaced even though a message
    // is set.
    ASSERT_EQ(r.outcome, EditOutcome::Replaced);
    EXPECT_EQ(img.Pixels(), (std::vector<Pixel>{9, 1, 2}));
    // Undo restores the state after the first join only.
    ASSERT_EQ(r.undo.width, 2);
    // The image after the first join is {9, 1}; the original single pixel is no longer available
    // for undo.
    EXPECT_EQ(r.undo.pixels[1], 1u);

    OwnedImage untouched(1, 1, {9});
    // Here the first file already fails, so no join takes place and the image stays as it was.
    EditResult none = JoinImageFiles(untouched.image, {"missing"}, JoinSide::Right, load, &message);
    EXPECT_EQ(none.outcome, EditOutcome::Unchanged);
    EXPECT_EQ(untouched.image.width, 1);
}

TEST(JoinTest, OversizedResultIsRefusedUnchanged) {
    OwnedImage img(1, 1, {7});
    // The handle borrows the one-pixel block of img and must not be freed. The joined width would
    // be 1 + 0x7FFFFFFF = 2^31, one more than a 32-bit int holds.
    PixelImage fakeWide{img.image.pixels, 0x7FFFFFFF, 1};  // never read: the size check comes first
    EditResult r = JoinImages(img.image, fakeWide, JoinSide::Right);
    EXPECT_EQ(r.outcome, EditOutcome::OutOfMemory);
    EXPECT_EQ(img.image.width, 1);
    EXPECT_EQ(img.at(0, 0), 7u);
}

// A w x h image of background `bg` with a block of `fg` at [x0, x1) x [y0, y1).
void Paint(OwnedImage& img, Pixel bg, Pixel fg, int x0, int y0, int x1, int y1) {
    // The upper bounds are exclusive, so a block with x0 == x1 or y0 == y1 is empty and the image
    // is plain background.
    for (int y = 0; y < img.image.height; ++y)
        for (int x = 0; x < img.image.width; ++x) img.at(x, y) = (x >= x0 && x < x1 && y >= y0 && y < y1) ? fg : bg;
}

TEST(TrimBordersTest, FrameAroundContentTrimsToContent) {
    OwnedImage img(30, 20);
    Paint(img, 0xFFFFFFFF, 0xFF000000, 5, 5, 25, 15);
    const auto trimmed = TrimBorders(img.image, ImageRect{0, 0, 30, 20});
    ASSERT_TRUE(trimmed);
    EXPECT_EQ(*trimmed, (ImageRect{5, 5, 25, 15}));
}

TEST(TrimBordersTest, Cases) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1;  // content block in a 12 x 10 white image
        ImageRect selection;
        // No value means there is nothing to trim to, which is different from a rectangle equal to
        // the selection.
        std::optional<ImageRect> expected;
    };
    // In the "all border" row the content block is empty. In "no selection" the rectangle starts
    // at column 12, just past the last column, so nothing is left after clamping.
    const Case cases[] = {
        {"inner selection", 3, 2, 6, 7, {1, 1, 10, 9}, ImageRect{3, 2, 6, 7}},
        {"content touching the last column is not looked at", 8, 3, 12, 6, {0, 0, 12, 10}, ImageRect{8, 3, 11, 6}},
        {"all border", 0, 0, 0, 0, {0, 0, 12, 10}, std::nullopt},
        {"two corners differ", 0, 0, 12, 1, {0, 0, 12, 10}, std::nullopt},
        {"no selection", 3, 2, 6, 7, {12, 0, 20, 10}, std::nullopt},
    };
    for (const Case& c : cases) {
        OwnedImage img(12, 10);
        Paint(img, 0xFFFFFFFF, 0xFF0000FF, c.x0, c.y0, c.x1, c.y1);
        // The extra pixel is tied to the name of the row, so renaming the row in the table alone
        // would silently drop it.
        if (std::string(c.name) == "two corners differ") {
            img.at(11, 9) = 1;  // TL, TR content; BL white, BR another colour
        }
        EXPECT_EQ(TrimBorders(img.image, c.selection), c.expected) << c.name;
    }
}

TEST(TrimBordersTest, BorderValueIncludesAlpha) {
    // Corners agree on colour but not on alpha: no three equal pixel values, nothing happens.
    OwnedImage img(6, 6, 0xFFFFFFFF);
    // Top-left and bottom-right now differ from the other two corners in alpha only. If alpha were
    // ignored all four would agree, and the dark pixel at (2, 2) would give a rectangle to trim
    // to.
    img.at(0, 0) = 0x00FFFFFF;
    img.at(5, 5) = 0x00FFFFFF;
    img.at(2, 2) = 0xFF000000;
    EXPECT_FALSE(TrimBorders(img.image, ImageRect{0, 0, 6, 6}));
}

}  // namespace
}  // namespace brivel
