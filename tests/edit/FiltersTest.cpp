#include "Filters.h"
#include "PixelTestImages.h"

#include <gtest/gtest.h>

#include <vector>

namespace brivel {
namespace {

using test::Channel;
using test::Grey;
using test::ImageOf;
using test::OwnedImage;
using test::RandomImage;

// The convolution as a plain loop over pixels, channels and the nine neighbours.
std::vector<Pixel> ReferenceConvolve(const Kernel3x3& k, const PixelImage& src) {
    const int w = src.width, h = src.height;
    std::vector<Pixel> out(src.PixelCount());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Pixel p = src.pixels[static_cast<std::size_t>(y) * w + x] & 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = std::clamp(x + dx, 0, w - 1), ny = std::clamp(y + dy, 0, h - 1);
                        sum += k.weights[(dy + 1) * 3 + dx + 1] * Channel(src.pixels[static_cast<std::size_t>(ny) * w + nx], c);
                    }
                p |= static_cast<Pixel>(std::clamp(sum / k.divisor, 0, 255)) << (8 * c);
            }
            out[static_cast<std::size_t>(y) * w + x] = p;
        }
    return out;
}

TEST(Convolve3x3Test, MatchesThePlainLoop) {
    // The four filters, a kernel whose sums are too large for the single-precision quotient, and a
    // negative divisor.
    const Kernel3x3 kernels[] = {kSharpenKernel, kSharpenMoreKernel, kSoftenKernel, kBlurKernel,
                                 {{3000, -7, 1, 0, 5000, 0, -9000, 2, 1}, 977},
                                 {{1, 2, 1, 2, -3, 2, 1, 2, 1}, -5}};
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 5}, {5, 1}, {2, 2}, {3, 3}, {17, 9}, {300, 250}};
    unsigned seed = 1;
    for (const auto& kernel : kernels) {
        for (const auto& [w, h] : sizes) {
            const OwnedImage source = RandomImage(w, h, seed++);
            const OwnedImage result(Convolve3x3(kernel, source.image.pixels, w, h));
            ASSERT_FALSE(result.image.IsNull());
            EXPECT_EQ(result.Pixels(), ReferenceConvolve(kernel, source.image))
                << "kernel centre " << kernel.weights[4] << ", " << w << "x" << h;
        }
    }
}

TEST(Convolve3x3Test, HandWorkedCases) {
    // A white dot on black under Sharpen: the centre is clamped from 20 x 255 / 12 = 425, the
    // neighbours from -255 / 12 = -21.
    const OwnedImage dot = ImageOf(3, 3, {Grey(0), Grey(0), Grey(0), Grey(0), Grey(255), Grey(0), Grey(0), Grey(0), Grey(0)});
    const OwnedImage sharpened(Convolve3x3(kSharpenKernel, dot.image.pixels, 3, 3));
    EXPECT_EQ(sharpened.Pixels(), dot.Pixels());

    // A one-pixel-high row stands in for the rows above and below: Blur of 0 90 0 gives
    // (3 x (0 + 0 + 90)) / 9 = 30 at the left edge (replicated), (3 x 90) / 9 = 30 in the middle.
    const OwnedImage row = ImageOf(3, 1, {Grey(0, 7), Grey(90, 8), Grey(0, 9)});
    const OwnedImage blurred(Convolve3x3(kBlurKernel, row.image.pixels, 3, 1));
    EXPECT_EQ(blurred.Pixels(), (std::vector<Pixel>{Grey(30, 7), Grey(30, 8), Grey(30, 9)}));

    // Uniform images stay as they are under every filter (the weights sum to the divisor).
    const OwnedImage uniform = ImageOf(4, 3, std::vector<Pixel>(12, 0x80336699u));
    for (const auto& kernel : {kSharpenKernel, kSharpenMoreKernel, kSoftenKernel, kBlurKernel}) {
        const OwnedImage result(Convolve3x3(kernel, uniform.image.pixels, 4, 3));
        EXPECT_EQ(result.Pixels(), uniform.Pixels());
    }
    EXPECT_TRUE(Convolve3x3({{1, 1, 1, 1, 1, 1, 1, 1, 1}, 0}, uniform.image.pixels, 4, 3).IsNull());
}

TEST(FilterCommandsTest, ConvolutionsHandTheOldBlockBack) {
    using Filter = EditResult (*)(PixelImage&);
    const std::pair<Filter, Kernel3x3> filters[] = {
        {Sharpen, kSharpenKernel}, {SharpenMore, kSharpenMoreKernel}, {Soften, kSoftenKernel}, {Blur, kBlurKernel}};
    for (const auto& [filter, kernel] : filters) {
        OwnedImage image = RandomImage(9, 8, 77);
        const std::vector<Pixel> before = image.Pixels();
        Pixel* oldBlock = image.image.pixels;
        const EditResult result = filter(image.image);
        const OwnedImage undo(result.undo);
        EXPECT_EQ(result.outcome, EditOutcome::Replaced);
        EXPECT_EQ(undo.image.pixels, oldBlock);
        EXPECT_EQ(undo.Pixels(), before);
        EXPECT_EQ(image.Pixels(), ReferenceConvolve(kernel, undo.image));
    }
}

TEST(FilterCommandsTest, PixelateUsesBlocksAlignedToTheImage) {
    EXPECT_EQ(PixelateBlockSize(100, 100), 8);
    EXPECT_EQ(PixelateBlockSize(1000, 400), 12);
    EXPECT_EQ(PixelateBlockSize(10, 1700), 21);

    OwnedImage image = RandomImage(100, 100, 3);
    const OwnedImage original = RandomImage(100, 100, 3);
    const EditResult result = Pixelate(image.image, ImageRect{0, 0, 100, 100});
    const OwnedImage undo(result.undo);
    EXPECT_EQ(result.outcome, EditOutcome::ChangedInPlace);
    EXPECT_EQ(undo.Pixels(), original.Pixels());
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool frame = x == 0 || y == 0 || x == 99 || y == 99;
            const Pixel expected = frame ? original.At(x, y) : original.At(8 * (x / 8), 8 * (y / 8));
            ASSERT_EQ(image.At(x, y), expected) << x << "," << y;
        }

    // A selection inside: only its pixels change, each to its block's corner even outside the selection.
    OwnedImage partial = RandomImage(30, 20, 4);
    const OwnedImage before = RandomImage(30, 20, 4);
    const EditResult inner = Pixelate(partial.image, ImageRect{5, 3, 12, 9});
    const OwnedImage innerUndo(inner.undo);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool inside = x >= 5 && x < 12 && y >= 3 && y < 9;
            ASSERT_EQ(partial.At(x, y), inside ? before.At(8 * (x / 8), 8 * (y / 8)) : before.At(x, y));
        }

    // No selection, or one that lies on the outermost frame only: nothing happens.
    for (const std::optional<ImageRect> selection : {std::optional<ImageRect>{}, std::optional<ImageRect>{ImageRect{0, 0, 1, 20}},
                                                     std::optional<ImageRect>{ImageRect{40, 0, 50, 5}}}) {
        const EditResult none = Pixelate(partial.image, selection);
        EXPECT_EQ(none.outcome, EditOutcome::Unchanged);
        EXPECT_TRUE(none.undo.IsNull());
    }
}

TEST(FilterCommandsTest, OutlineInvertsTheFrameAndUndoesItself) {
    OwnedImage image = ImageOf(3, 3, {Grey(10, 1), Grey(20, 2), Grey(30, 3), Grey(40, 4), Grey(50, 5), Grey(60, 6),
                                      Grey(70, 7), Grey(80, 8), Grey(90, 9)});
    const std::vector<Pixel> before = image.Pixels();
    const EditResult result = OutlineFrame(image.image);
    EXPECT_EQ(result.outcome, EditOutcome::ChangedInPlace);
    EXPECT_TRUE(result.undo.IsNull());
    EXPECT_EQ(image.Pixels(), (std::vector<Pixel>{Grey(245, 1), Grey(235, 2), Grey(225, 3), Grey(215, 4), Grey(50, 5),
                                                  Grey(195, 6), Grey(185, 7), Grey(175, 8), Grey(165, 9)}));
    (void)OutlineFrame(image.image);
    EXPECT_EQ(image.Pixels(), before);

    // One pixel wide: the middle rows' only pixel is inverted twice. One row: inverted once.
    OwnedImage column = ImageOf(1, 3, {Grey(10), Grey(20), Grey(30)});
    (void)OutlineFrame(column.image);
    EXPECT_EQ(column.Pixels(), (std::vector<Pixel>{Grey(245), Grey(20), Grey(225)}));
    OwnedImage row = ImageOf(2, 1, {Grey(10), Grey(20)});
    (void)OutlineFrame(row.image);
    EXPECT_EQ(row.Pixels(), (std::vector<Pixel>{Grey(245), Grey(235)}));
}

TEST(FilterCommandsTest, PointFiltersKeepAlphaAndSaveACopy) {
    struct Case {
        EditResult (*filter)(PixelImage&);
        Pixel in, out;
    };
    const Case cases[] = {
        {Negative, 0x12345678u, 0x12CBA987u},
        {Grayscale, 0x801F140Au, 0x80141414u},  // red 31, green 20, blue 10: (31 + 40 + 10) / 4 = 20
        {Grayscale, 0x00FF00FFu, 0x007F7F7Fu},  // (255 + 0 + 255) / 4 = 127
    };
    for (const auto& c : cases) {
        OwnedImage image = ImageOf(1, 1, {c.in});
        const EditResult result = c.filter(image.image);
        const OwnedImage undo(result.undo);
        EXPECT_EQ(result.outcome, EditOutcome::ChangedInPlace);
        EXPECT_EQ(undo.Pixels(), std::vector<Pixel>{c.in});
        EXPECT_EQ(image.At(0, 0), c.out);
    }
}

TEST(FilterCommandsTest, AutomaticThreshold) {
    // Two luminance levels: every split between them leaves two classes without variance, so the
    // second smallest V is 0 and the threshold is 255: the whole image turns black.
    OwnedImage two = ImageOf(4, 1, {Grey(10), Grey(100), Grey(100), Grey(10)});
    EXPECT_EQ(AutoThreshold(two.image.pixels, 4, 1), 255);
    const EditResult result = BlackAndWhite(two.image);
    const OwnedImage undo(result.undo);
    EXPECT_EQ(result.outcome, EditOutcome::ChangedInPlace);
    EXPECT_EQ(two.Pixels(), std::vector<Pixel>(4, Grey(0)));

    // A uniform white image stays white (luminance 255 >= 255).
    OwnedImage white = ImageOf(2, 2, std::vector<Pixel>(4, Grey(255, 3)));
    const OwnedImage whiteUndo(BlackAndWhite(white.image).undo);
    EXPECT_EQ(white.Pixels(), std::vector<Pixel>(4, Grey(255, 3)));

    // Three levels 0, 100, 200 in equal numbers. For t in 1..99 the classes are {0} and {100, 200}:
    // V = 2500^2 x 2/3; for t in 100..199, {0, 100} and {200}: the same. All of V(1)..V(199) are equal
    // and smaller than V(200..252) (one class {0, 100, 200}), so m is that value and T = 199.
    OwnedImage three = ImageOf(3, 1, {Grey(0), Grey(100), Grey(200)});
    EXPECT_EQ(AutoThreshold(three.image.pixels, 3, 1), 199);
    const OwnedImage threeUndo(BlackAndWhite(three.image).undo);
    EXPECT_EQ(three.Pixels(), (std::vector<Pixel>{Grey(0), Grey(0), Grey(255)}));
}

}  // namespace
}  // namespace brivel
