/*
 * Decides for each pixel whether it becomes black or white, starting from its luminance.
 * DitherImage does the work in a fresh block: the threshold and ordered methods judge each pixel
 * alone and return early, while the other three first copy the luminance into a work buffer that
 * Diffuse reads and changes as it walks the rows. Dither wraps this for an image in place and
 * hands the finished block to ReplaceImage, so a failed allocation is noticed before the image is
 * touched.
 */
#include "Dither.h"

#include "Filters.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace brivel {
namespace {

// One neighbour of an error-diffusion method: offset to the right, rows down, weight.
struct Spread {
    int dx;
    int dy;
    int weight;
};

// In each method below the weights add up to the divisor (7 + 3 + 5 + 1 = 16 for kFloydSteinberg),
// so the whole error is passed on, apart from rounding, clamping and neighbours outside the image.
// `count` must match the length of the array.
struct Diffusion {
    const Spread* spreads;
    int count;
    int divisor;
};

constexpr Spread kFloydSteinberg[] = {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}};
constexpr Spread kBurkes[] = {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}};
constexpr Spread kStucki[] = {{1, 0, 8},  {2, 0, 4},  {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4},
                              {2, 1, 2},  {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4},  {1, 2, 2}, {2, 2, 1}};

// The 4 x 4 Bayer matrix, row y mod 4, column x mod 4.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

constexpr Pixel kWhite = 0x00FFFFFFu;  // alpha 0
constexpr Pixel kBlack = 0;

inline std::uint8_t ClampByte(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Error diffusion over the work image (one luminance byte per pixel), which changes as it goes: each
// neighbour's value is clamped to a byte after every single addition, so the order of the additions is
// part of the result.
void Diffuse(std::uint8_t* work, int width, int height, const Diffusion& method, Pixel* out) {
    const auto w = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = work + static_cast<std::size_t>(y) * w;
        Pixel* outRow = out + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < width; ++x) {
            const int g = row[x];
            int error;
            // 128 itself turns black and passes on an error of 128; 129 turns white and passes on
            // -126.
            if (g > 128) {
                outRow[x] = kWhite;
                error = g - 255;
            } else {
                outRow[x] = kBlack;
                error = g;
            }
            if (error == 0) continue;
            for (int i = 0; i < method.count; ++i) {
                const Spread& s = method.spreads[i];
                const int nx = x + s.dx, ny = y + s.dy;
                // The share of a neighbour outside the image is dropped, not given to the others.
                // There is no test for ny < 0 because dy is never negative, and entries with dy 0
                // have a positive dx, so a decided pixel is never changed again.
                if (nx < 0 || nx >= width || ny >= height) continue;
                std::uint8_t& n = row[static_cast<std::size_t>(s.dy) * w + static_cast<std::size_t>(nx)];
                // The division truncates toward zero: an error of 100 with weight 7 of 16 adds 43,
                // an error of -126 adds -55.
                n = ClampByte(n + error * s.weight / method.divisor);
            }
        }
    }
}

}  // namespace

PixelImage DitherImage(const Pixel* pixels, int width, int height, DitherMethod method) {
    if (!pixels || !PixelSizeFits(width, height)) return {};
    PixelImage result = AllocateImage(width, height);
    if (result.IsNull()) return {};
    const std::size_t n = result.PixelCount();

    if (method == DitherMethod::Threshold || method == DitherMethod::Ordered) {
        for (int y = 0; y < height; ++y) {
            const std::size_t base = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            for (int x = 0; x < width; ++x) {
                const int g = Luminance(pixels[base + static_cast<std::size_t>(x)]);
                bool white;
                if (method == DitherMethod::Threshold) {
                    white = g > 128;
                } else {
                    // t is how many of the 16 matrix cells turn white at this luminance: 128 gives
                    // 8, so the cells holding 0 to 7 are white, half of the tile. Luminance 0 to
                    // 15 gives 0 and stays black everywhere.
                    const int t = 16 * g / 255;
                    white = g == 255 || kBayer[y & 3][x & 3] < t;
                }
                result.pixels[base + static_cast<std::size_t>(x)] = white ? kWhite : kBlack;
            }
        }
        return result;
    }

    std::unique_ptr<std::uint8_t[]> work(new (std::nothrow) std::uint8_t[n]);
    if (!work) {
        // The result block is released by hand on this path, as nothing else would free it.
        FreeImage(result);
        return {};
    }
    for (std::size_t i = 0; i < n; ++i) work[i] = static_cast<std::uint8_t>(Luminance(pixels[i]));
    switch (method) {
    case DitherMethod::FloydSteinberg:
        Diffuse(work.get(), width, height, {kFloydSteinberg, 4, 16}, result.pixels);
        break;
    case DitherMethod::Burkes:
        Diffuse(work.get(), width, height, {kBurkes, 7, 32}, result.pixels);
        break;
    case DitherMethod::Stucki:
        Diffuse(work.get(), width, height, {kStucki, 12, 42}, result.pixels);
        break;
    // Threshold and Ordered have already returned above.
    default:
        break;
    }
    return result;
}

EditResult Dither(PixelImage& image, DitherMethod method) {
    if (image.IsNull()) return {};
    PixelImage dithered = DitherImage(image.pixels, image.width, image.height, method);
    if (dithered.IsNull()) return {EditOutcome::OutOfMemory, {}};
    return ReplaceImage(image, dithered);
}

}  // namespace brivel
