#include "Binarise.h"

#include "ParallelRows.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace brivel {
namespace {

constexpr int kFirstCandidate = 1;
constexpr int kLastCandidate = 252;

constexpr int ColourSum(Pixel pixel) {
    return static_cast<int>(((pixel >> 16) & 0xFF) + 2 * ((pixel >> 8) & 0xFF) + (pixel & 0xFF));
}

const Pixel* RowOf(const PixelImage& image, const ImageRect& region, int y) {
    return image.pixels + static_cast<std::size_t>(region.top + y) * static_cast<std::size_t>(image.width) +
           static_cast<std::size_t>(region.left);
}

// The loops below are plain so that the compiler vectorises them; their cost is one pass over the
// region each.
BRIVEL_VECTOR_CLONES void CountSums(const Pixel* row, int width, std::uint32_t* counts) {
    for (int x = 0; x < width; ++x) ++counts[ColourSum(row[x])];
}

// White where the colour sum is at least `from` (or at most `to`), black elsewhere.
BRIVEL_VECTOR_CLONES void WhiteFromSum(const Pixel* row, int width, int from, int to, std::uint8_t* out) {
    for (int x = 0; x < width; ++x) {
        const int sum = ColourSum(row[x]);
        out[x] = (sum >= from && sum <= to) ? 255 : 0;
    }
}

}  // namespace

LuminanceHistogram HistogramOf(const PixelImage& image) {
    LuminanceHistogram histogram{};
    const std::size_t count = image.PixelCount();
    for (std::size_t i = 0; i < count; ++i)
        ++histogram[static_cast<std::size_t>(LuminanceOf(image.pixels[i]))];
    return histogram;
}

double ClassScore(const LuminanceHistogram& histogram, int first, int last, std::uint64_t pixelCount) {
    std::uint64_t n = 0;
    std::uint64_t weighted = 0;
    for (int i = first; i <= last; ++i) {
        n += histogram[static_cast<std::size_t>(i)];
        weighted += static_cast<std::uint64_t>(i) * histogram[static_cast<std::size_t>(i)];
    }
    if (n == 0 || pixelCount == 0) return 0.0;
    const double count = static_cast<double>(n);
    const double mean = static_cast<double>(weighted) / count;
    double spread = 0.0;
    for (int i = first; i <= last; ++i) {
        const double distance = static_cast<double>(i) - mean;
        spread += static_cast<double>(histogram[static_cast<std::size_t>(i)]) * distance * distance;
    }
    const double variance = spread / count;
    return variance * variance * count / static_cast<double>(pixelCount);
}

SplitScores ScoreSplits(const LuminanceHistogram& histogram) {
    std::uint64_t total = 0;
    for (const std::uint64_t count : histogram) total += count;
    SplitScores scores{};
    for (int t = 0; t <= 253; ++t)
        scores[static_cast<std::size_t>(t)] =
            ClassScore(histogram, 0, t, total) + ClassScore(histogram, t + 1, 255, total);
    return scores;
}

int ThresholdFromScores(const SplitScores& scores) {
    std::array<double, kLastCandidate - kFirstCandidate + 1> candidates{};
    std::copy(scores.begin() + kFirstCandidate, scores.begin() + kLastCandidate + 1, candidates.begin());
    std::nth_element(candidates.begin(), candidates.begin() + 1, candidates.end());
    const double wanted = candidates[1];
    for (int k = kLastCandidate; k >= kFirstCandidate; --k)
        if (scores[static_cast<std::size_t>(k)] == wanted) return k;
    return kLastCandidate;  // not reached: the value was taken from these entries
}

int BinarisationThreshold(const LuminanceHistogram& histogram) {
    return ThresholdFromScores(ScoreSplits(histogram));
}

void BinarisePixels(PixelImage& image) {
    const int threshold = BinarisationThreshold(HistogramOf(image));
    const std::size_t count = image.PixelCount();
    for (std::size_t i = 0; i < count; ++i) {
        const Pixel pixel = image.pixels[i];
        image.pixels[i] = MakePixel(LuminanceOf(pixel) >= threshold ? 0xFFFFFFu : 0u, AlphaOf(pixel));
    }
}

void InvertColours(PixelImage& image) {
    const std::size_t count = image.PixelCount();
    for (std::size_t i = 0; i < count; ++i) image.pixels[i] ^= 0x00FFFFFFu;
}

std::vector<std::uint8_t> GreyBytes(const PixelImage& image) {
    std::vector<std::uint8_t> grey(image.PixelCount());
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<std::uint8_t>(LuminanceOf(image.pixels[i]));
    return grey;
}

BarcodeGreySource::BarcodeGreySource(const PixelImage& image, const ImageRect& region)
    : image_(image), region_(region) {
    const int width = region.Width();
    // Each half of the rows counts into its own table; 32-bit counts suffice per table (a region has
    // fewer than 2^31 pixels), the totals are 64-bit.
    std::array<std::array<std::uint32_t, kSumLevels>, 2> halves{};
    ForRowHalves(region.Height(), static_cast<long long>(width) * region.Height(), [&](int first, int end) {
        std::uint32_t* counts = halves[first == 0 ? 0 : 1].data();
        for (int y = first; y < end; ++y) CountSums(RowOf(image, region, y), width, counts);
    });
    for (int s = 0; s < kSumLevels; ++s)
        sums_[static_cast<std::size_t>(s)] =
            static_cast<std::uint64_t>(halves[0][static_cast<std::size_t>(s)]) +
            halves[1][static_cast<std::size_t>(s)];
}

bool BarcodeGreySource::Grey(bool inverted, std::vector<std::uint8_t>& out) const {
    // Inverting turns a colour sum s into 1020 - s, so the luminance of the inverted pixel is
    // (1020 - s) / 4: the histogram of either attempt follows from the counted sums.
    LuminanceHistogram histogram{};
    for (int s = 0; s < kSumLevels; ++s)
        histogram[static_cast<std::size_t>((inverted ? 1020 - s : s) / 4)] +=
            sums_[static_cast<std::size_t>(s)];
    const int threshold = BinarisationThreshold(histogram);
    // L >= T is s >= 4T before inverting, and (1020 - s) / 4 >= T, that is s <= 1020 - 4T, after.
    const int from = inverted ? 0 : 4 * threshold;
    const int to = inverted ? 1020 - 4 * threshold : 1020;

    const int width = region_.Width();
    try {
        out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(region_.Height()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    ForRowHalves(region_.Height(), static_cast<long long>(width) * region_.Height(), [&](int first, int end) {
        for (int y = first; y < end; ++y)
            WhiteFromSum(RowOf(image_, region_, y), width, from, to,
                         out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width));
    });
    return true;
}

}  // namespace brivel
