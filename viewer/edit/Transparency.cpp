/*
 * Rewrites packed 32-bit pixels in place and reports through an EditResult that carries the undo
 * copy. The operations that compute a new alpha from a background colour or a mask all begin with
 * RemoveTransparency, which takes the copy and makes every pixel opaque, and they go on only if it
 * reports ChangedInPlace. The copy therefore predates every write, and alpha 0 afterwards means a
 * pixel chosen by the current operation. The border fill depends on this: it marks border pixels
 * first, then grows inward from those with alpha 0.
 */
#include "Transparency.h"

#include "Geometry.h"
#include "ImageHelpers.h"

#include <new>
#include <vector>

namespace brivel {
namespace {

// The copy of the image as it was, taken before anything changes; null means out of memory.
bool SaveUndo(const PixelImage& image, EditResult& result) {
    result.undo = CopyImage(image);
    return !result.undo.IsNull();
}

EditResult Changed(EditResult result) {
    result.outcome = EditOutcome::ChangedInPlace;
    return result;
}

void SetAllOpaque(PixelImage& image) {
    Pixel* p = image.pixels;
    const std::size_t n = image.PixelCount();
    for (std::size_t i = 0; i < n; ++i) p[i] |= 0xFF000000u;
}

}  // namespace

// An empty image or one without varying alpha returns a default result. The exclusive or leaves
// the alpha byte alone, so a second call picks the same pixels and restores them: 0x00102030
// becomes 0x00EFDFCF and then 0x00102030 again.
EditResult ToggleTransparency(PixelImage& image) {
    if (image.IsNull() || !HasVaryingAlpha(image.pixels, image.width, image.height)) return {};
    Pixel* p = image.pixels;
    const std::size_t n = image.PixelCount();
    for (std::size_t i = 0; i < n; ++i)
        if (AlphaOf(p[i]) == 0) p[i] ^= 0x00FFFFFFu;
    return Changed({});
}

EditResult ShowAlphaLayer(PixelImage& image) {
    if (image.IsNull()) return {};
    EditResult result;
    // The copy comes before the first write, so running out of memory leaves the image untouched.
    if (!SaveUndo(image, result)) return {EditOutcome::OutOfMemory, {}};
    Pixel* p = image.pixels;
    const std::size_t n = image.PixelCount();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t a = AlphaOf(p[i]);
        // Alpha 0x80 gives 0xFF808080, whatever the colour was.
        p[i] = 0xFF000000u | (a << 16) | (a << 8) | a;
    }
    return Changed(result);
}

EditResult RemoveTransparency(PixelImage& image, bool saveUndo) {
    if (image.IsNull() || image.PixelCount() == 0) return {};
    EditResult result;
    if (saveUndo && !SaveUndo(image, result)) return {EditOutcome::OutOfMemory, {}};
    SetAllOpaque(image);
    return Changed(result);
}

EditResult SetBackgroundTransparent(PixelImage& image) {
    EditResult result = RemoveTransparency(image, true);
    if (result.outcome != EditOutcome::ChangedInPlace) return result;
    // The estimate runs on the image after its alpha was set to 255; the loop below compares
    // colours without alpha.
    const std::uint32_t background = EstimateBackgroundColour(image);
    Pixel* p = image.pixels;
    const std::size_t n = image.PixelCount();
    for (std::size_t i = 0; i < n; ++i)
        p[i] = MakePixel(p[i], ColourOf(p[i]) == background ? 0 : 255);
    return result;
}

namespace {

// Makes the interior pixels (columns 1..w-2, rows 1..h-2) of colour `background` that are connected to
// an already transparent pixel transparent, span by span. Equivalent to repeating the neighbour rule
// over the interior until nothing changes, without its quadratic worst case and without recursion.
// Throws std::bad_alloc when the work list cannot grow.
void FillInterior(PixelImage& image, std::uint32_t background) {
    const int w = image.width;
    const int h = image.height;
    Pixel* p = image.pixels;
    // Widening y before the multiplication keeps the index from overflowing int on large images.
    auto at = [&](int x, int y) -> Pixel& { return p[static_cast<std::size_t>(y) * w + x]; };
    // Alpha 0 doubles as the visited mark, so this relies on the interior having been made opaque
    // beforehand.
    auto fillable = [&](int x, int y) {
        const Pixel v = at(x, y);
        return AlphaOf(v) != 0 && ColourOf(v) == background;
    };
    struct Seed { int x, y; };
    std::vector<Seed> work;
    // Seeds: interior pixels next to a transparent border pixel.
    for (int x = 1; x <= w - 2; ++x) {
        // A pixel near a corner, such as (1, 1), can be queued from two sides; the check after
        // popping absorbs the duplicate.
        if (AlphaOf(at(x, 0)) == 0 && fillable(x, 1)) work.push_back({x, 1});
        if (AlphaOf(at(x, h - 1)) == 0 && fillable(x, h - 2)) work.push_back({x, h - 2});
    }
    for (int y = 1; y <= h - 2; ++y) {
        if (AlphaOf(at(0, y)) == 0 && fillable(1, y)) work.push_back({1, y});
        if (AlphaOf(at(w - 1, y)) == 0 && fillable(w - 2, y)) work.push_back({w - 2, y});
    }
    while (!work.empty()) {
        const Seed seed = work.back();
        work.pop_back();
        // An earlier span may have cleared this seed since it was queued. Skipping it, together
        // with clearing at least one pixel for every seed that passes, makes the loop end.
        if (!fillable(seed.x, seed.y)) continue;
        int left = seed.x;
        while (left > 1 && fillable(left - 1, seed.y)) --left;
        int right = seed.x;
        while (right < w - 2 && fillable(right + 1, seed.y)) ++right;
        for (int x = left; x <= right; ++x) at(x, seed.y) = MakePixel(at(x, seed.y), 0);
        // One seed per run of fillable pixels in the rows above and below.
        for (const int y : {seed.y - 1, seed.y + 1}) {
            // Border rows were decided before the fill and must not be altered by it.
            if (y < 1 || y > h - 2) continue;
            bool inRun = false;
            for (int x = left; x <= right; ++x) {
                const bool f = fillable(x, y);
                // Only the first pixel of a run is queued, as popping it widens the span both
                // ways. With left = 3 and fillable, fillable, blocked, fillable, the seeds are x =
                // 3 and x = 6.
                if (f && !inRun) work.push_back({x, y});
                inRun = f;
            }
        }
    }
}

}  // namespace

EditResult FillFromBackground(PixelImage& image) {
    EditResult result = RemoveTransparency(image, true);
    if (result.outcome != EditOutcome::ChangedInPlace) return result;
    const std::uint32_t background = EstimateBackgroundColour(image);
    const int w = image.width;
    const int h = image.height;
    Pixel* p = image.pixels;
    // Marking a pixel twice is harmless, since its colour is kept and the choice depends on colour
    // alone; with a height of 1 both calls below hit the same row.
    auto mark = [&](int x, int y) {
        Pixel& v = p[static_cast<std::size_t>(y) * w + x];
        v = MakePixel(v, ColourOf(v) == background ? 0 : 255);
    };
    for (int x = 0; x < w; ++x) {
        mark(x, 0);
        mark(x, h - 1);
    }
    if (h - 2 <= 1) return result;
    for (int y = 1; y <= h - 2; ++y) {
        mark(0, y);
        mark(w - 1, y);
    }
    if (w - 2 <= 1) return result;
    try {
        FillInterior(image, background);
    } catch (const std::bad_alloc&) {
        // Put the image back as it was; the caller hears that memory ran out.
        std::copy(result.undo.pixels, result.undo.pixels + image.PixelCount(), image.pixels);
        // The copy is released here because the result returned next carries an empty undo.
        FreeImage(result.undo);
        return {EditOutcome::OutOfMemory, {}};
    }
    return result;
}

EditResult LoadAlphaFromImage(PixelImage& image, const PixelImage& mask) {
    if (image.IsNull() || mask.IsNull() || mask.width != image.width || mask.height != image.height) return {};
    EditResult result = RemoveTransparency(image, true);
    if (result.outcome != EditOutcome::ChangedInPlace) return result;
    Pixel* p = image.pixels;
    const std::size_t n = image.PixelCount();
    for (std::size_t i = 0; i < n; ++i) p[i] = MakePixel(p[i], mask.pixels[i] & 0xFFu);
    return result;
}

EditResult LoadAlphaFromFile(PixelImage& image, const char* path, const ImageFileLoader& load,
                             const char** message) {
    // Cleared first, so a message left null means there is no text to show, which is also the case
    // when memory runs out later.
    if (message) *message = nullptr;
    PixelImage mask = load(path);
    if (mask.IsNull()) {
        if (message) *message = kCouldNotLoadImage;
        return {};
    }
    if (mask.width != image.width || mask.height != image.height) {
        FreeImage(mask);
        if (message) *message = kDimensionsDoNotMatch;
        return {};
    }
    // The alpha has been copied into the image when this returns, so the mask can be freed
    // whatever the outcome.
    EditResult result = LoadAlphaFromImage(image, mask);
    FreeImage(mask);
    return result;
}

}  // namespace brivel
