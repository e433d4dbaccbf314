#pragma once
// Black and white for the barcode reader. A barcode reader copes far better with a clean two-level
// image than with a photograph's shades, so the region is split at one luminance threshold chosen from
// its histogram:
//
//   - L = (R + 2G + B) / 4 (integer) for every pixel, counted in H[0..255];
//   - a class of levels a..b with n pixels, mean m and variance v scores v^2 * n / (pixels of the
//     region), 0 when it is empty;
//   - S[t] = score(0..t) + score(t+1..255) for every split t from 0 to 253, S[254] = S[255] = 0;
//   - the value taken is the second-smallest of S[1..252]; "second-smallest" is the second entry of the
//     values sorted with repeats, so when the smallest value occurs twice it is taken itself;
//   - T is the largest k from 1 to 252 with S[k] equal to that value. (The two zero entries S[254] and
//     S[255] are never candidates: on an image of exactly two levels every split between them scores 0
//     too, and T = 255 would turn the whole picture black.)
//   - L >= T becomes white, everything else black; alpha is kept.
//
// The histogram sums run in 64 bits: the sum of L x H[L] passes 32 bits near 8 megapixels.
#include "ImageRect.h"
#include "PixelImage.h"

#include <array>
#include <cstdint>
#include <vector>

namespace brivel {

[[nodiscard]] constexpr int LuminanceOf(Pixel pixel) {
    return static_cast<int>(((pixel >> 16) & 0xFF) + 2 * ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) / 4;
}

using LuminanceHistogram = std::array<std::uint64_t, 256>;
using SplitScores = std::array<double, 256>;

[[nodiscard]] LuminanceHistogram HistogramOf(const PixelImage& image);

// The score of the levels first..last (inclusive) for a region of `pixelCount` pixels.
[[nodiscard]] double ClassScore(const LuminanceHistogram& histogram, int first, int last,
                                std::uint64_t pixelCount);

// S[0..255] of a histogram (the region's size is the histogram's total).
[[nodiscard]] SplitScores ScoreSplits(const LuminanceHistogram& histogram);

// T from the split scores.
[[nodiscard]] int ThresholdFromScores(const SplitScores& scores);

[[nodiscard]] int BinarisationThreshold(const LuminanceHistogram& histogram);

// The plain form of the whole step: every pixel black or white by the image's own threshold, alpha
// kept.
void BinarisePixels(PixelImage& image);

// Every colour channel replaced by 255 minus its value; alpha kept.
void InvertColours(PixelImage& image);

// One grey byte (R + 2G + B) / 4 per pixel, rows top-down.
[[nodiscard]] std::vector<std::uint8_t> GreyBytes(const PixelImage& image);

// What the barcode reader gets for one attempt, computed straight from the shown image without the
// intermediate copies: the region, inverted first for `inverted`, binarised and turned into grey bytes.
// The same bytes as CopyRegion, InvertColours, BinarisePixels and GreyBytes in a row. The colour sums
// are counted once, so the second attempt costs one pass over the region.
class BarcodeGreySource {
public:
    BarcodeGreySource(const PixelImage& image, const ImageRect& region);

    // False when the memory for the bytes cannot be had.
    [[nodiscard]] bool Grey(bool inverted, std::vector<std::uint8_t>& out) const;
    [[nodiscard]] int Width() const { return region_.Width(); }
    [[nodiscard]] int Height() const { return region_.Height(); }

private:
    // R + 2G + B runs from 0 to 1020; both the luminance and that of the inverted colours follow from it.
    static constexpr int kSumLevels = 1021;

    const PixelImage& image_;
    ImageRect region_;
    std::array<std::uint64_t, kSumLevels> sums_{};
};

}  // namespace brivel
