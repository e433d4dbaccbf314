/*
 * Checks the pixel buffer layer: size limits, allocation and copying, the alpha and colour scans,
 * the growing list, and the life of an animation inside ViewerState. Images are plain handles that
 * are released explicitly with FreeImage, while a running animation's source and canvas belong to
 * the state until ClearAnimation or another StartAnimation ends it. A fake frame source makes both
 * the composed frames and the moment of release visible to the tests.
 */
#include "ImageHelpers.h"
#include "PixelImage.h"
#include "PtrVector.h"
#include "ViewerState.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace brivel {
namespace {

TEST(PixelSizeTest, RefusesEmptyNegativeAndOverflowingSizes) {
    struct Case {
        long long width, height;
        bool fits;
    };
    // The limit applies to the byte count: 23170 squared times 4 is 2147395600 and fits, 23171
    // squared times 4 is 2147580964 and does not. For 65536 x 65536 the product is 2^34, which
    // would wrap to 0 in 32 bits. Two negative sides multiply to a positive number, so the sides
    // must be checked before the product.
    const Case cases[] = {
        {1, 1, true},          {0, 1, false},           {1, 0, false},        {-1, 5, false},
        {5, -1, false},        {23170, 23170, true},    {23171, 23171, false},  // 4 x w x h past 2^31 - 1
        {INT_MAX, 1, false},   {1, INT_MAX, false},     {536870911, 1, true},   {536870912, 1, false},
        {65536, 65536, false}, {INT_MIN, INT_MIN, false},
    };
    for (const auto& c : cases) {
        std::size_t bytes = 0;
        EXPECT_EQ(PixelSizeFits(c.width, c.height, &bytes), c.fits) << c.width << " x " << c.height;
        if (c.fits) {
            EXPECT_EQ(bytes, static_cast<std::size_t>(c.width * c.height * 4));
        }
    }
    // The allocators keep the same limits and answer with null, so callers have to test the
    // result.
    EXPECT_EQ(AllocatePixels(65536, 65536), nullptr);
    EXPECT_EQ(AllocatePixels(0, 10), nullptr);
    EXPECT_TRUE(AllocateImage(-3, 3).IsNull());
}

TEST(PixelSizeTest, LargeBlocksAreUsable) {
    // Big enough for the huge-page advice; every byte must be writable and zeroed when asked.
    PixelBuffer block(AllocateZeroedPixels(2048, 1024));
    ASSERT_NE(block, nullptr);
    // A step of 997 pixels is 3988 bytes, less than a 4 KiB page, so every such page of the 8 MiB
    // block is read at least once without visiting each pixel.
    for (std::size_t i = 0; i < 2048u * 1024u; i += 997) EXPECT_EQ(block.get()[i], 0u);
    // Writing the very last pixel shows that the block reaches its full length.
    block.get()[2048u * 1024u - 1] = 0xFFFFFFFFu;
}

TEST(PixelImageTest, CopyIsIndependent) {
    PixelImage image = AllocateImage(3, 2);
    ASSERT_FALSE(image.IsNull());
    for (int i = 0; i < 6; ++i) image.pixels[i] = static_cast<Pixel>(i * 0x01010101);
    PixelImage copy = CopyImage(image);
    ASSERT_FALSE(copy.IsNull());
    EXPECT_EQ(copy.width, 3);
    EXPECT_EQ(copy.height, 2);
    // Changing the copy must leave the original's first pixel at 0; a copy that shared the buffer
    // would show the new value there.
    copy.pixels[0] = 0xDEADBEEF;
    EXPECT_EQ(image.pixels[0], 0u);
    EXPECT_EQ(copy.pixels[5], 0x05050505u);
    FreeImage(image);
    FreeImage(copy);
    // FreeImage also resets the handle passed to it, so the image reads as null afterwards.
    EXPECT_TRUE(image.IsNull());
}

// The colour goes up by one per pixel, so no two neighbours are equal as whole values. A scan that
// compared entire pixels instead of their alpha would report the uniform rows as varying.
std::vector<Pixel> WithAlphas(std::initializer_list<std::uint32_t> alphas) {
    std::vector<Pixel> pixels;
    std::uint32_t colour = 0x102030;
    for (auto alpha : alphas) pixels.push_back(MakePixel(colour++, alpha));
    return pixels;
}

TEST(HasVaryingAlphaTest, Table) {
    struct Case {
        std::vector<Pixel> pixels;
        int width, height;
        bool varying;
    };
    // An alpha of 0 throughout or 255 throughout does not vary, yet a lone 128 does. A difference
    // in the last pixel must still be found, and a zero or negative side gives false even though
    // pixels are supplied.
    const Case cases[] = {
        {WithAlphas({0, 0, 0, 0}), 2, 2, false},
        {WithAlphas({255, 255, 255, 255}), 2, 2, false},
        {WithAlphas({128}), 1, 1, true},  // a first alpha that is neither 0 nor 255
        {WithAlphas({255, 255, 255, 0}), 2, 2, true},
        {WithAlphas({0, 255}), 2, 1, true},
        {WithAlphas({255, 255}), 0, 1, false},
        {WithAlphas({255, 255}), 2, -1, false},
    };
    for (const auto& c : cases) EXPECT_EQ(HasVaryingAlpha(c.pixels.data(), c.width, c.height), c.varying);
}

TEST(WhitenTransparentTest, WhitensOnlyTransparentPixelsOfVaryingAlpha) {
    std::vector<Pixel> pixels = {0x00123456, 0x80123456, 0xFF123456, 0x00000000};
    // The alphas 0, 0x80 and 0xFF vary, so the two pixels with alpha 0 turn white. Their alpha
    // stays 0, and the half-transparent pixel keeps its colour.
    WhitenTransparent(pixels.data(), 2, 2);
    EXPECT_EQ(pixels, (std::vector<Pixel>{0x00FFFFFF, 0x80123456, 0xFF123456, 0x00FFFFFF}));

    std::vector<Pixel> uniform = {0x00123456, 0x00000000};  // alpha all 0: meaningless, left alone
    WhitenTransparent(uniform.data(), 2, 1);
    EXPECT_EQ(uniform, (std::vector<Pixel>{0x00123456, 0x00000000}));
}

TEST(CountDistinctColoursTest, Table) {
    struct Case {
        std::vector<Pixel> pixels;
        int width, height;
        int expected;
    };
    // Only the low 24 bits count. In the fourth row 0 occurs twice, leaving 4 colours from 5
    // pixels; an empty area has none.
    const Case cases[] = {
        {{0xFF000000}, 1, 1, 1},
        {{0x00ABCDEF, 0xFFABCDEF, 0x80ABCDEF}, 3, 1, 1},  // differ only in alpha
        {{1, 2, 1, 2}, 4, 1, 2},                          // repeats that are not neighbours
        {{0, 0xFFFFFF, 0x7FFFFF, 0x800000, 0}, 5, 1, 4},
        {{1}, 0, 1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CountDistinctColours(c.pixels.data(), c.width, c.height), c.expected);
}

TEST(PtrVectorTest, GrowthRule) {
    // Capacity starts at 4, doubles up to 32 and then grows by half: 32 + 16 = 48, 48 + 24 = 72,
    // 72 + 36 = 108.
    const std::size_t expected[] = {4, 8, 16, 32, 48, 72, 108};
    std::size_t capacity = 0;
    for (std::size_t next : expected) {
        capacity = PtrVector::NextCapacity(capacity);
        EXPECT_EQ(capacity, next);
    }
    PtrVector list;
    EXPECT_EQ(list.Capacity(), 0u);
    // The 33rd item no longer fits into 32 places, so the list grows to 48 and must carry the
    // earlier items over.
    for (int i = 0; i < 33; ++i) ASSERT_TRUE(list.Append(i));
    EXPECT_EQ(list.Count(), 33u);
    EXPECT_EQ(list.Capacity(), 48u);
    EXPECT_EQ(list[32], 32);
}

// Kept outside the test because the release callback captures nothing and can only reach a
// variable with static storage. The items 1 to 5 add up to 15, so a skipped item would lower the
// sum.
int released = 0;
TEST(PtrVectorTest, FreeReleasesEveryItem) {
    PtrVector list;
    for (int i = 1; i <= 5; ++i) ASSERT_TRUE(list.Append(i));
    released = 0;
    list.Free([](PtrVector::Item item) { released += static_cast<int>(item); });
    EXPECT_EQ(released, 15);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Capacity(), 0u);
}

// A five-frame source with predictable answers: frame n lasts n x 10 ms, and the whole plays 3
// times. Its destructor sets the caller's flag, which shows when the owner lets go of it. The flag
// is borrowed and must outlive the source.
class FakeSource : public FrameAnimation {
public:
    explicit FakeSource(bool* destroyed) : destroyed_(destroyed) {}
    ~FakeSource() override { *destroyed_ = true; }
    int FrameDelay(int index) const override { return index * 10; }
    int PlayCount() const override { return 3; }
    AnimationKind Kind() const override { return AnimationKind::Gif; }
    int FrameCount() const override { return 5; }
    // Paints the frame number into the first pixel, so a test sees which frame was composed.
    bool NextFrame(PixelImage& canvas, int& currentFrame) override {
        // Wraps from frame 4 to 0. The caller's counter is advanced in place, so the source itself
        // keeps no position.
        currentFrame = (currentFrame + 1) % FrameCount();
        canvas.pixels[0] = static_cast<Pixel>(currentFrame);
        return true;
    }

private:
    bool* destroyed_;
};

TEST(AnimationTest, ClearAnimationResetsEverythingOnce) {
    ViewerState state;
    // Without a source the delay falls back to 100 and the play count to 0.
    EXPECT_EQ(FrameDelay(state, 4), 100);
    EXPECT_EQ(PlayCount(state), 0);
    bool destroyed = false;
    state.animationSource = std::make_unique<FakeSource>(&destroyed);
    state.animationKind = AnimationKind::Gif;
    state.canvas = AllocateImage(4, 4);
    state.animationPresent = 1;
    state.frameCount = 5;
    state.currentFrame = 2;
    state.loopsPlayed = 1;
    EXPECT_EQ(FrameDelay(state, 4), 40);
    EXPECT_EQ(PlayCount(state), 3);
    // Clearing a present animation raises this number by exactly one, so the value from before is
    // needed for both checks below.
    const int generation = state.animationGeneration;

    ClearAnimation(state);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(state.animationPresent, 0);
    EXPECT_EQ(state.animationGeneration, generation + 1);
    EXPECT_EQ(state.frameCount, 0);
    EXPECT_EQ(state.currentFrame, 0);
    EXPECT_EQ(state.loopsPlayed, 0);
    EXPECT_TRUE(state.canvas.IsNull());
    EXPECT_FALSE(state.gifAnimation());
    // A second clear has nothing to do: the canvas is not freed twice and the generation stays.
    ClearAnimation(state);
    EXPECT_EQ(state.animationGeneration, generation + 1);
}

TEST(AnimationTest, AStartedAnimationStepsThroughItsSourceUntilCleared) {
    ViewerState state;
    EXPECT_TRUE(NextAnimationFrame(state).IsNull());  // nothing runs
    EXPECT_FALSE(AnimationFactsOf(state).Running());
    bool destroyed = false;
    PixelImage canvas = AllocateImage(2, 2);
    // The state takes over the canvas here. The local handle still points at the same pixels,
    // which allows the comparison below, but must not be freed by the test.
    StartAnimation(state, std::make_unique<FakeSource>(&destroyed), canvas, 0);
    EXPECT_EQ(state.animationPresent, 1);
    EXPECT_EQ(state.frameCount, 5);
    const AnimationFacts facts = AnimationFactsOf(state);
    EXPECT_EQ(facts.kind, AnimationKind::Gif);
    EXPECT_EQ(facts.frameCount, 5);
    EXPECT_EQ(facts.source->TotalDurationMs(), 0 + 10 + 20 + 30 + 40);
    // Each step is the source's next frame on the same canvas, and the counter follows it round.
    for (int expected : {1, 2, 3, 4, 0, 1}) {
        const PixelImage frame = NextAnimationFrame(state);
        ASSERT_EQ(frame.pixels, canvas.pixels);
        EXPECT_EQ(frame.pixels[0], static_cast<Pixel>(expected));
        EXPECT_EQ(state.currentFrame, expected);
    }
    // Starting another ends this one: its source is released and its canvas freed (ASan checks it).
    StartAnimation(state, std::make_unique<FakeSource>(&destroyed), AllocateImage(3, 3), 0);
    EXPECT_TRUE(destroyed);
    // Needed before the test returns: "destroyed" is declared after "state" and so goes out of
    // scope first, and the second source would otherwise set a flag that no longer exists. It also
    // releases the 3 x 3 canvas.
    ClearAnimation(state);
}

}  // namespace
}  // namespace brivel
