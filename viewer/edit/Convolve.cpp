#include "Convolve.h"

#include "ParallelRows.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace brivel {
namespace {

inline std::uint8_t ClampByte(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The nine weighted bytes of one output byte; `left`, `centre` and `right` are byte offsets of the
// neighbouring pixels' same channel within the rows.
inline int WeightedSum(const int* w, const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                       std::size_t left, std::size_t centre, std::size_t right) {
    return w[0] * above[left] + w[1] * above[centre] + w[2] * above[right] + w[3] * row[left] + w[4] * row[centre] +
           w[5] * row[right] + w[6] * below[left] + w[7] * below[centre] + w[8] * below[right];
}

// The interior of a row (x = 1 .. width - 2), every byte including alpha, which is put back afterwards.
// When every possible sum is below 2^22 in magnitude, a single-precision quotient truncated is exactly
// the integer quotient (the float error stays below the quotient's distance to the next integer), and
// that division vectorises; otherwise the integer division is used.
BRIVEL_VECTOR_CLONES
void InteriorFloat(const int* w, float divisor, const std::uint8_t* above, const std::uint8_t* row,
                   const std::uint8_t* below, std::size_t firstByte, std::size_t endByte, std::uint8_t* out) {
    for (std::size_t i = firstByte; i < endByte; ++i) {
        const int sum = WeightedSum(w, above, row, below, i - 4, i, i + 4);
        const int q = static_cast<int>(static_cast<float>(sum) / divisor);
        out[i] = ClampByte(q);
    }
}

void InteriorInteger(const int* w, int divisor, const std::uint8_t* above, const std::uint8_t* row,
                     const std::uint8_t* below, std::size_t firstByte, std::size_t endByte, std::uint8_t* out) {
    for (std::size_t i = firstByte; i < endByte; ++i) {
        out[i] = ClampByte(WeightedSum(w, above, row, below, i - 4, i, i + 4) / divisor);
    }
}

}  // namespace

PixelImage Convolve3x3(const Kernel3x3& kernel, const Pixel* pixels, int width, int height) {
    if (!pixels || kernel.divisor == 0 || !PixelSizeFits(width, height)) return {};
    PixelImage result = AllocateImage(width, height);
    if (result.IsNull()) return {};

    long long largestSum = 0;
    for (const int w : kernel.weights) largestSum += 255LL * std::llabs(w);
    const bool floatQuotient = largestSum < (1LL << 22) && std::abs(kernel.divisor) < (1 << 22);
    const int* w = kernel.weights;
    const int divisor = kernel.divisor;
    const std::size_t rowBytes = 4 * static_cast<std::size_t>(width);
    const auto* source = reinterpret_cast<const std::uint8_t*>(pixels);
    auto* target = reinterpret_cast<std::uint8_t*>(result.pixels);

    ForRowHalves(height, static_cast<long long>(width) * height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const std::uint8_t* row = source + static_cast<std::size_t>(y) * rowBytes;
            const std::uint8_t* above = source + static_cast<std::size_t>(y > 0 ? y - 1 : 0) * rowBytes;
            const std::uint8_t* below = source + static_cast<std::size_t>(y + 1 < height ? y + 1 : y) * rowBytes;
            std::uint8_t* out = target + static_cast<std::size_t>(y) * rowBytes;
            if (width > 2) {
                if (floatQuotient) {
                    InteriorFloat(w, static_cast<float>(divisor), above, row, below, 4, rowBytes - 4, out);
                } else {
                    InteriorInteger(w, divisor, above, row, below, 4, rowBytes - 4, out);
                }
            }
            // The first and last columns, where the neighbour outside is the edge pixel itself.
            for (const int x : {0, width - 1}) {
                const std::size_t left = 4 * static_cast<std::size_t>(x > 0 ? x - 1 : 0);
                const std::size_t centre = 4 * static_cast<std::size_t>(x);
                const std::size_t right = 4 * static_cast<std::size_t>(x + 1 < width ? x + 1 : x);
                for (std::size_t c = 0; c < 3; ++c) {
                    out[centre + c] = ClampByte(WeightedSum(w, above, row, below, left + c, centre + c, right + c) / divisor);
                }
            }
            // Alpha is the source pixel's own.
            const Pixel* sourceRow = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            Pixel* outRow = result.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            for (int x = 0; x < width; ++x) outRow[x] = (outRow[x] & 0x00FFFFFFu) | (sourceRow[x] & 0xFF000000u);
        }
    });
    return result;
}

}  // namespace brivel
