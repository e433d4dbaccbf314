/*
 * Runs the colour filters, either by building a new block or by changing pixels in place. A
 * convolution allocates its result first and then exchanges blocks through ReplaceImage, while the
 * in-place filters with undo call SaveUndoCopy before the first pixel changes, so a failed
 * allocation leaves the image untouched. Whole-image colour changes go through MapPixels, which
 * hands each pixel to a small function. Black and white must read its threshold from the
 * unmodified pixels before that pass starts.
 */
#include "Filters.h"

#include "ParallelRows.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace brivel {
namespace {

// Saves a copy of the image for undo before an in-place filter; false when there is no memory for it.
bool SaveUndoCopy(const PixelImage& image, EditResult& result) {
    // Callers reject a null image before this, so a null copy here stands for a failed allocation.
    // They return the result as it is and leave the pixels alone.
    result.undo = CopyImage(image);
    if (result.undo.IsNull()) {
        result.outcome = EditOutcome::OutOfMemory;
        return false;
    }
    result.outcome = EditOutcome::ChangedInPlace;
    return true;
}

// Applies f to every pixel in one pass, the two halves of the rows on the two cores.
template <class F>
void MapPixels(PixelImage& image, F f) {
    // f may run on both halves at once, so it must depend on its own pixel and on constant
    // captures only. Row bounds become pixel indices: rows 0 to 25 of a 100-pixel-wide image are
    // indices 0 to 2499.
    Pixel* p = image.pixels;
    const std::size_t n = image.PixelCount();
    ForRowHalves(image.height, static_cast<long long>(n), [&](int first, int end) {
        const std::size_t from = static_cast<std::size_t>(first) * static_cast<std::size_t>(image.width);
        const std::size_t to = static_cast<std::size_t>(end) * static_cast<std::size_t>(image.width);
        for (std::size_t i = from; i < to; ++i) p[i] = f(p[i]);
    });
}

// The multiplication copies level into the three colour bytes: 0x80 gives 0x808080. A level above
// 255 would carry into its neighbours and the alpha byte.
inline Pixel GreyPixel(Pixel p, std::uint32_t level) { return (p & 0xFF000000u) | (level * 0x010101u); }

double ClassValue(const std::array<double, 256>& histogram, int from, int to, double pixelCount) {
    double n = 0.0, s = 0.0;
    for (int k = from; k <= to; ++k) {
        n += histogram[static_cast<std::size_t>(k)];
        s += k * histogram[static_cast<std::size_t>(k)];
    }
    // An empty class counts as 0, which also avoids dividing by zero below.
    if (n == 0.0) return 0.0;
    const double mean = s / n;
    double squares = 0.0;
    for (int k = from; k <= to; ++k) {
        const double d = k - mean;
        squares += histogram[static_cast<std::size_t>(k)] * (d * d);
    }
    const double variance = squares / n;
    // With one pixel at level 10 and one at 20 in a four-pixel image, the mean is 15, the variance
    // 25 and the value 625 * 2 / 4 = 312.5.
    return variance * variance * n / pixelCount;
}

}  // namespace

EditResult ApplyKernel(PixelImage& image, const Kernel3x3& kernel) {
    if (image.IsNull()) return {};
    PixelImage filtered = Convolve3x3(kernel, image.pixels, image.width, image.height);
    if (filtered.IsNull()) return {EditOutcome::OutOfMemory, {}};
    return ReplaceImage(image, filtered);
}

// A 1920 x 1080 image gets blocks of 24; at 640 x 480 the quotient is 8, and smaller images stay
// at 8.
int PixelateBlockSize(int width, int height) { return std::max(std::max(width, height) / 80, 8); }

EditResult Pixelate(PixelImage& image, const std::optional<ImageRect>& selection) {
    EditResult result;
    if (image.IsNull() || !selection) return result;
    const std::optional<ImageRect> clamped = ClampToImage(*selection, image.width, image.height);
    if (!clamped) return result;
    // The outermost row and column on every side are never changed.
    const int left = std::max(clamped->left, 1);
    const int top = std::max(clamped->top, 1);
    const int right = std::min(clamped->right, image.width - 1);
    const int bottom = std::min(clamped->bottom, image.height - 1);
    // An image one or two pixels wide or high has no interior: width 2 gives left at least 1 and
    // right at most 1. Testing this before the undo copy keeps the outcome Unchanged.
    if (left >= right || top >= bottom) return result;
    if (!SaveUndoCopy(image, result)) return result;
    const int b = PixelateBlockSize(image.width, image.height);
    const auto stride = static_cast<std::size_t>(image.width);
    // The block's corner is never inside the area after the pixel it feeds (it is above or to the left),
    // and it maps to itself, so working in place in row order reads only unchanged pixels.
    for (int y = top; y < bottom; ++y) {
        // Integer division finds the block's first row: with b = 8, y = 21 reads row 16. Blocks
        // cut by the selection's edge may therefore take their colour from outside it.
        const Pixel* blockRow = image.pixels + static_cast<std::size_t>(b * (y / b)) * stride;
        Pixel* row = image.pixels + static_cast<std::size_t>(y) * stride;
        for (int x = left; x < right; ++x) row[x] = blockRow[b * (x / b)];
    }
    return result;
}

EditResult OutlineFrame(PixelImage& image) {
    EditResult result;
    if (image.IsNull()) return result;
    const int w = image.width, h = image.height;
    // The exclusive-or leaves alpha alone and is its own inverse.
    auto invert = [&](int x, int y) { image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] ^= 0x00FFFFFFu; };
    for (int x = 0; x < w; ++x) invert(x, 0);
    for (int y = 1; y < h - 1; ++y) {
        invert(0, y);
        invert(w - 1, y);
    }
    // In a one-row image this pass would invert the first row again and restore it.
    if (h > 1) {
        for (int x = 0; x < w; ++x) invert(x, h - 1);
    }
    result.outcome = EditOutcome::ChangedInPlace;
    return result;
}

EditResult Negative(PixelImage& image) {
    EditResult result;
    if (image.IsNull() || !SaveUndoCopy(image, result)) return result;
    MapPixels(image, [](Pixel p) { return p ^ 0x00FFFFFFu; });
    return result;
}

EditResult Grayscale(PixelImage& image) {
    EditResult result;
    if (image.IsNull() || !SaveUndoCopy(image, result)) return result;
    MapPixels(image, [](Pixel p) { return GreyPixel(p, static_cast<std::uint32_t>(Luminance(p))); });
    return result;
}

EditResult BlackAndWhite(PixelImage& image) {
    EditResult result;
    if (image.IsNull() || !SaveUndoCopy(image, result)) return result;
    // Computed once, before MapPixels overwrites the pixels it is measured from.
    const int threshold = AutoThreshold(image.pixels, image.width, image.height);
    MapPixels(image, [threshold](Pixel p) { return GreyPixel(p, Luminance(p) >= threshold ? 255u : 0u); });
    return result;
}

int AutoThreshold(const Pixel* pixels, int width, int height) {
    std::array<std::size_t, 256> counts{};
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Luminance is at most (255 + 510 + 255) / 4 = 255, so the index stays inside the array.
    for (std::size_t i = 0; i < n; ++i) ++counts[static_cast<std::size_t>(Luminance(pixels[i]))];
    std::array<double, 256> histogram{};
    for (std::size_t k = 0; k < 256; ++k) histogram[k] = static_cast<double>(counts[k]);
    const double pixelCount = static_cast<double>(n);

    std::array<double, 256> v{};  // V(254) and V(255) stay 0
    for (int t = 0; t <= 253; ++t) {
        v[static_cast<std::size_t>(t)] =
            ClassValue(histogram, 1 + t, 255, pixelCount) + ClassValue(histogram, 0, t, pixelCount);
    }
    // The second smallest of V(1)..V(252), equal values counted separately.
    std::array<double, 252> candidates{};
    std::copy(v.begin() + 1, v.begin() + 253, candidates.begin());
    // Only index 1 has to be in its sorted place, so a partial ordering is enough.
    std::nth_element(candidates.begin(), candidates.begin() + 1, candidates.end());
    const double m = candidates[1];
    // Exact comparison works because m is a copy of an entry of v. The scan also covers t = 253 to
    // 255, which are not candidates: in a single-colour image every V is 0, so m is 0 and the
    // result is 255.
    for (int t = 255; t >= 1; --t) {
        if (v[static_cast<std::size_t>(t)] == m) return t;
    }
    return 255;  // not reached: m is one of V(1)..V(252)
}

}  // namespace brivel
