/*
 * Tests the edits that read or rewrite the alpha channel: swapping hidden colours, showing alpha
 * as grey, removing it, clearing the background and loading alpha from another image. The edits
 * change the pixels in place and report an outcome, in several cases with an undo image holding
 * the earlier pixels. Background filling gets the closest look: hand-drawn pictures show which
 * pixels count as connected, a repeated-pass reference judges random images, and a huge maze tests
 * depth.
 */
#include "EditTestImages.h"
#include "Transparency.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel {
namespace {

using test::OwnedImage;

std::vector<std::uint32_t> Alphas(const OwnedImage& img) {
    std::vector<std::uint32_t> a;
    for (Pixel p : img.Pixels()) a.push_back(AlphaOf(p));
    return a;
}

// Colour bits are inverted where alpha is 0 (0x10 becomes 0xEF, 0x20 becomes 0xDF), while partly
// and fully opaque pixels keep theirs.
TEST(ToggleTransparencyTest, InvertsTransparentColoursAndTwiceRestores) {
    OwnedImage img(3, 1, {0x00102030, 0x80102030, 0xFF102030});
    EXPECT_EQ(ToggleTransparency(img.image).outcome, EditOutcome::ChangedInPlace);
    EXPECT_EQ(img.Pixels(), (std::vector<Pixel>{0x00EFDFCF, 0x80102030, 0xFF102030}));
    EXPECT_EQ(ToggleTransparency(img.image).outcome, EditOutcome::ChangedInPlace);
    EXPECT_EQ(img.Pixels(), (std::vector<Pixel>{0x00102030, 0x80102030, 0xFF102030}));
}

// Both pixels are fully transparent, yet their colours stay: the edit needs differing alpha values
// before it inverts anything.
TEST(ToggleTransparencyTest, UniformAlphaMeansNothingToDo) {
    OwnedImage img(2, 1, {0x00102030, 0x00405060});
    EXPECT_EQ(ToggleTransparency(img.image).outcome, EditOutcome::Unchanged);
    EXPECT_EQ(img.at(0, 0), 0x00102030u);
}

TEST(ShowAlphaLayerTest, AlphaBecomesGreyAndOpaque) {
    OwnedImage img(2, 1, {0x7F123456, 0x00ABCDEF});
    test::UndoHolder undo;
    EditResult r = ShowAlphaLayer(img.image);
    // Handed to the holder before the checks, because a failing ASSERT leaves the test at once.
    undo.undo = r.undo;
    EXPECT_EQ(r.outcome, EditOutcome::ChangedInPlace);
    EXPECT_EQ(img.Pixels(), (std::vector<Pixel>{0xFF7F7F7F, 0xFF000000}));
    ASSERT_FALSE(r.undo.IsNull());
    EXPECT_EQ(r.undo.pixels[0], 0x7F123456u);
}

TEST(RemoveTransparencyTest, UndoCopyOnlyWhenAsked) {
    OwnedImage img(2, 1, {0x00123456, 0x80ABCDEF});
    test::UndoHolder undo;
    EditResult r = RemoveTransparency(img.image, true);
    undo.undo = r.undo;
    EXPECT_EQ(img.Pixels(), (std::vector<Pixel>{0xFF123456, 0xFFABCDEF}));
    ASSERT_FALSE(r.undo.IsNull());
    EXPECT_EQ(r.undo.pixels[1], 0x80ABCDEFu);
    OwnedImage other(1, 1, {0x00000001});
    // No undo was asked for, so there is nothing to hand to an UndoHolder.
    EditResult plain = RemoveTransparency(other.image, false);
    EXPECT_EQ(plain.outcome, EditOutcome::ChangedInPlace);
    EXPECT_TRUE(plain.undo.IsNull());
}

// A logo: white background, a black ring, white inside the ring. The outer white touches the border,
// the inner white does not.
OwnedImage* MakeLogo() {
    const char* rows[] = {
        "WWWWWWW",
        "WKKKKKW",
        "WKWWWKW",
        "WKWWWKW",
        "WKKKKKW",
        "WWWWWWW",
    };
    // The caller owns the returned image; both tests wrap it in a unique_ptr.
    auto* img = new OwnedImage(7, 6);
    // Alpha starts at 0x40 everywhere, so a pixel the edit skipped cannot pass for one set to 0 or
    // 255.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x) img->at(x, y) = rows[y][x] == 'W' ? 0x40FFFFFF : 0x40000000;
    return img;
}

// Colour alone decides here, without regard to connection, so the white enclosed by the ring is
// cleared too.
TEST(SetBackgroundTransparentTest, EveryBackgroundPixelTransparent) {
    std::unique_ptr<OwnedImage> img(MakeLogo());
    test::UndoHolder undo;
    EditResult r = SetBackgroundTransparent(img->image);
    undo.undo = r.undo;
    EXPECT_EQ(r.outcome, EditOutcome::ChangedInPlace);
    EXPECT_EQ(AlphaOf(img->at(0, 0)), 0u);
    EXPECT_EQ(AlphaOf(img->at(3, 2)), 0u);  // inner white too
    EXPECT_EQ(AlphaOf(img->at(1, 1)), 255u);
    EXPECT_EQ(AlphaOf(r.undo.pixels[0]), 0x40u);
}

TEST(FillFromBackgroundTest, OnlyOuterBackgroundBecomesTransparent) {
    std::unique_ptr<OwnedImage> img(MakeLogo());
    test::UndoHolder undo;
    EditResult r = FillFromBackground(img->image);
    undo.undo = r.undo;
    EXPECT_EQ(r.outcome, EditOutcome::ChangedInPlace);
    const std::vector<std::uint32_t> expected = {
        0, 0,   0,   0,   0,   0,   0,  //
        0, 255, 255, 255, 255, 255, 0,  //
        0, 255, 255, 255, 255, 255, 0,  //
        0, 255, 255, 255, 255, 255, 0,  //
        0, 255, 255, 255, 255, 255, 0,  //
        0, 0,   0,   0,   0,   0,   0,
    };
    EXPECT_EQ(Alphas(*img), expected);
}

// The result the repeated-pass rule defines, computed the slow way, as the reference.
std::vector<std::uint32_t> ReferenceFill(const std::vector<Pixel>& in, int w, int h) {
    std::vector<Pixel> p = in;
    for (Pixel& v : p) v |= 0xFF000000u;
    auto colour = [&](int x, int y) { return p[y * w + x] & 0xFFFFFFu; };
    // Background estimate (same corner rule).
    const std::uint32_t tl = colour(0, 0), tr = colour(w - 1, 0), bl = colour(0, h - 1), br = colour(w - 1, h - 1);
    // The top left colour wins unless two other corners agree against it. With one odd top left
    // corner and three white ones, tr equals bl and tl differs from br, so white is chosen. A two
    // against two tie, or four different corners, stays with the top left.
    std::uint32_t b = tl;
    if ((tr == bl && tl != br) || (tr == br && tl != bl)) b = tr;
    else if (bl == br && tl != tr) b = bl;
    std::vector<std::uint32_t> a(p.size(), 255);
    auto mark = [&](int x, int y) { a[y * w + x] = colour(x, y) == b ? 0 : 255; };
    for (int x = 0; x < w; ++x) mark(x, 0), mark(x, h - 1);
    // With three rows or fewer the side columns are not examined either: in a 4 x 3 image all of
    // row 1 stays 255. With enough rows but at most three columns, the sides are marked and the
    // interior stays 255.
    if (h - 2 <= 1) return a;
    for (int y = 1; y <= h - 2; ++y) mark(0, y), mark(w - 1, y);
    if (w - 2 <= 1) return a;
    bool changed = true;
    // Alpha only ever goes from 255 to 0 in this loop, so it ends, and the scan order affects the
    // number of passes but not the result. Neighbour indexes stay inside the image because the
    // border is left out.
    while (changed) {
        changed = false;
        for (int y = 1; y <= h - 2; ++y)
            for (int x = 1; x <= w - 2; ++x) {
                std::uint32_t& v = a[y * w + x];
                if (v == 0) continue;
                if (colour(x, y) == b && (a[y * w + x - 1] == 0 || a[y * w + x + 1] == 0 || a[(y - 1) * w + x] == 0 ||
                                          a[(y + 1) * w + x] == 0)) {
                    v = 0;
                    changed = true;
                } else {
                    v = 255;
                }
            }
    }
    return a;
}

TEST(FillFromBackgroundTest, MatchesRepeatedPassRuleOnRandomImages) {
    std::uint32_t seed = 12345;
    // A fixed start makes every run use the same images, and the unsigned arithmetic wraps by
    // definition. Callers take the upper 16 bits because the low bits of such a generator repeat
    // quickly.
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 300; ++round) {
        // Sides run from 1 to 12, so the early returns for three rows or columns are exercised
        // too.
        const int w = 1 + static_cast<int>(next() >> 16) % 12;
        const int h = 1 + static_cast<int>(next() >> 16) % 12;
        OwnedImage img(w, h);
        for (std::size_t i = 0; i < img.image.PixelCount(); ++i)
            img.image.pixels[i] = ((next() >> 16) % 3 == 0) ? 0x00112233u : 0x00FFFFFFu;
        // Computed first, since the fill overwrites the alpha of img.
        const auto expected = ReferenceFill(img.Pixels(), w, h);
        test::UndoHolder undo;
        undo.undo = FillFromBackground(img.image).undo;
        ASSERT_EQ(Alphas(img), expected) << "round " << round << " size " << w << "x" << h;
    }
}

TEST(FillFromBackgroundTest, DiagonalContactStaysOpaqueAndSmallImagesOnlyTouchTheirRows) {
    // The centre white pixel touches the white border only diagonally.
    const Pixel W = 0xFFFFFF, K = 0;
    OwnedImage img(5, 5, {W, W, W, W, W,  //
                          W, K, K, K, W,  //
                          W, K, W, K, W,  //
                          W, K, K, K, W,  //
                          W, W, W, W, W});
    img.at(1, 1) = W;  // now (2, 2) touches (1, 1) diagonally only; (1, 1) connects to the border
    test::UndoHolder undo;
    undo.undo = FillFromBackground(img.image).undo;
    EXPECT_EQ(AlphaOf(img.at(1, 1)), 0u);
    EXPECT_EQ(AlphaOf(img.at(2, 2)), 255u);

    // Three rows: only the top and bottom rows are decided; the middle row stays opaque.
    OwnedImage small(4, 3, W);
    // Here h - 2 = 1, the case in which the reference returns before marking the side columns.
    test::UndoHolder undo2;
    undo2.undo = FillFromBackground(small.image).undo;
    EXPECT_EQ(Alphas(small), (std::vector<std::uint32_t>{0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0}));
}

TEST(FillFromBackgroundTest, LargeConnectedRegionDoesNotExhaustTheStack) {
    // A serpentine corridor of background through a 4000 x 4000 image: a recursive fill would nest
    // millions of calls deep.
    const int n = 4000;
    OwnedImage img(n, n, 0xFFFFFFFF);
    // Black rows at 2, 6, 10 and so on leave white corridors three rows high. Their single gaps
    // alternate between column n - 2 and column 1, just inside the side borders that are closed
    // below, so the path has to cross the full width each time.
    for (int y = 2; y < n - 1; y += 4) {
        const int gap = (y / 4) % 2 == 0 ? n - 2 : 1;
        for (int x = 0; x < n; ++x)
            if (x != gap) img.at(x, y) = 0xFF000000;
    }
    // Close the side borders, so the corridors reach the border only through the top and bottom rows.
    for (int y = 1; y < n - 1; ++y) img.at(0, y) = img.at(n - 1, y) = 0xFF000000;
    test::UndoHolder undo;
    EditResult r = FillFromBackground(img.image);
    undo.undo = r.undo;
    ASSERT_EQ(r.outcome, EditOutcome::ChangedInPlace);
    // Row 2001 is white and has 500 black rows between it and either the top or the bottom border,
    // so it is cleared only if the fill follows every turn.
    EXPECT_EQ(AlphaOf(img.at(n / 2, n / 2 + 1)), 0u);
    EXPECT_EQ(AlphaOf(img.at(n / 2, 2)), 255u);
}

TEST(LoadAlphaTest, BlueBytesOfSameSizeImageBecomeAlpha) {
    OwnedImage img(2, 1, {0x00123456, 0x00654321});
    // The second mask pixel has nothing but its blue byte set and still gives alpha 0x80, so
    // neither mask alpha nor the other channels count.
    OwnedImage mask(2, 1, {0xFF808080, 0x00000080});
    test::UndoHolder undo;
    EditResult r = LoadAlphaFromImage(img.image, mask.image);
    undo.undo = r.undo;
    EXPECT_EQ(img.Pixels(), (std::vector<Pixel>{0x80123456, 0x80654321}));
    EXPECT_FALSE(r.undo.IsNull());
}

TEST(LoadAlphaTest, FileFailuresLeaveImageAndSayWhy) {
    OwnedImage img(2, 2, 0x11223344);
    const char* message = nullptr;
    // The loader is passed in, so no file is read; a null image stands for a failed load.
    ImageFileLoader none = [](const char*) { return PixelImage{}; };
    EXPECT_EQ(LoadAlphaFromFile(img.image, "x.png", none, &message).outcome, EditOutcome::Unchanged);
    EXPECT_STREQ(message, "Could not load image");
    ImageFileLoader wrongSize = [](const char*) {
        PixelImage p = AllocateImage(3, 2);
        std::fill(p.pixels, p.pixels + 6, 0u);
        return p;
    };
    EXPECT_EQ(LoadAlphaFromFile(img.image, "x.png", wrongSize, &message).outcome, EditOutcome::Unchanged);
    EXPECT_STREQ(message, "Image dimensions do not match");
    EXPECT_EQ(img.Pixels(), std::vector<Pixel>(4, 0x11223344));
    ImageFileLoader grey = [](const char*) {
        PixelImage p = AllocateImage(2, 2);
        std::fill(p.pixels, p.pixels + 4, 0xFF808080u);
        return p;
    };
    test::UndoHolder undo;
    undo.undo = LoadAlphaFromFile(img.image, "x.png", grey, &message).undo;
    // Success resets the message, which still held the text of the size mismatch.
    EXPECT_EQ(message, nullptr);
    EXPECT_EQ(img.Pixels(), std::vector<Pixel>(4, 0x80223344));
}

}  // namespace
}  // namespace brivel
