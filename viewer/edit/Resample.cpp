#include "Resample.h"

#include "ParallelRows.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <numbers>
#include <vector>

namespace brivel {
namespace {

constexpr double kSupport = 3.0;

// The taps of one axis: output position p reads the source positions first[p] .. first[p] + count[p] - 1
// with the weights weights[offset[p] ..], whose sum is weightSum[p]. Positions outside the source and
// leading or trailing taps of weight exactly 0 are left out; a zero weight adds nothing to either sum,
// so leaving it out changes no result.
struct AxisTaps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<std::size_t> offset;
    std::vector<double> weights;
    std::vector<double> weightSum;
};

AxisTaps MakeTaps(int oldLength, int newLength) {
    AxisTaps taps;
    const double s = static_cast<double>(newLength) / static_cast<double>(oldLength);
    // Enlarging samples the kernel at source spacing; reducing stretches it over 1/s source pixels.
    const double filterScale = s > 1.0 ? 1.0 : s;
    const double halfWidth = s > 1.0 ? kSupport : kSupport / s;
    const auto span = static_cast<long long>(std::trunc(2.0 * halfWidth));
    taps.first.resize(static_cast<std::size_t>(newLength));
    taps.count.resize(static_cast<std::size_t>(newLength));
    taps.offset.resize(static_cast<std::size_t>(newLength));
    taps.weightSum.resize(static_cast<std::size_t>(newLength));
    std::vector<double> window;
    for (int p = 0; p < newLength; ++p) {
        // No half-pixel offset: output p is centred on source position p / s.
        const double centre = static_cast<double>(p) / s;
        const auto firstTap = static_cast<long long>(std::trunc(centre + 0.5 - halfWidth));
        const long long lastTap = firstTap + span;
        const long long lo = std::max<long long>(firstTap, 0);
        const long long hi = std::min<long long>(lastTap, oldLength - 1);
        window.clear();
        long long start = lo;
        for (long long i = lo; i <= hi; ++i) {
            const double w = Lanczos3((centre - static_cast<double>(i)) * filterScale);
            if (window.empty() && w == 0.0) {
                start = i + 1;
                continue;
            }
            window.push_back(w);
        }
        while (!window.empty() && window.back() == 0.0) window.pop_back();
        double sum = 0.0;
        for (const double w : window) sum += w;
        const auto index = static_cast<std::size_t>(p);
        taps.first[index] = static_cast<int>(window.empty() ? 0 : start);
        taps.count[index] = static_cast<int>(window.size());
        taps.offset[index] = taps.weights.size();
        taps.weightSum[index] = sum;
        taps.weights.insert(taps.weights.end(), window.begin(), window.end());
    }
    return taps;
}

// weighted sum / weight sum, truncated toward zero and clamped to a byte. Clamping before the
// conversion gives the same byte as truncating first and keeps the conversion in range.
//
// The quotient is truncated after adding a tolerance far above the rounding error of the double sums
// and far below any real fraction: where the exact quotient is a whole level (a uniform area, where it
// is the area's own level), the computed one can come out a hair below it, and plain truncation would
// then lose a level: halving a white image would make nearly every pixel 254, and both passes 253.
inline double TruncationTolerance(int taps) { return 1e-9 + 1e-12 * taps; }

inline std::uint8_t ToByte(double sum, double weightSum, double tolerance) {
    const double q = sum / weightSum + tolerance;
    if (!(q > 0.0)) return 0;
    if (q >= 255.0) return 255;
    return static_cast<std::uint8_t>(static_cast<int>(q));
}

// One source row (4 bytes per pixel) as doubles, so that every tap is a load rather than a conversion.
BRIVEL_VECTOR_CLONES
void RowToDoubles(const std::uint8_t* row, int bytes, double* out) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<double>(row[i]);
}

// The horizontal pass for one row. Each channel's sum runs over the taps in ascending order, exactly as
// the plain per-channel loop would.
BRIVEL_VECTOR_CLONES
void HorizontalRow(const double* row, const AxisTaps& taps, int newWidth, std::uint8_t* out) {
    for (int p = 0; p < newWidth; ++p) {
        const auto index = static_cast<std::size_t>(p);
        const int count = taps.count[index];
        std::uint8_t* o = out + 4 * index;
        if (count == 0 || taps.weightSum[index] == 0.0) {
            o[0] = o[1] = o[2] = o[3] = 0;
            continue;
        }
        const double* w = taps.weights.data() + taps.offset[index];
        const double* v = row + 4 * static_cast<std::size_t>(taps.first[index]);
        double acc[4] = {0.0, 0.0, 0.0, 0.0};
        for (int j = 0; j < count; ++j) {
            for (int c = 0; c < 4; ++c) acc[c] += w[j] * v[4 * j + c];
        }
        const double sum = taps.weightSum[index];
        const double tolerance = TruncationTolerance(count);
        for (int c = 0; c < 4; ++c) o[c] = ToByte(acc[c], sum, tolerance);
    }
}

// The vertical pass for one output row, in column chunks that keep the sums in the first-level cache.
BRIVEL_VECTOR_CLONES
void VerticalRow(const std::uint8_t* source, std::size_t rowBytes, int firstRow, int count, const double* w,
                 double weightSum, double* acc, std::size_t chunk, std::uint8_t* out) {
    if (count == 0 || weightSum == 0.0) {
        std::memset(out, 0, rowBytes);
        return;
    }
    for (std::size_t x0 = 0; x0 < rowBytes; x0 += chunk) {
        const std::size_t n = std::min(chunk, rowBytes - x0);
        for (std::size_t k = 0; k < n; ++k) acc[k] = 0.0;
        for (int j = 0; j < count; ++j) {
            const std::uint8_t* row = source + static_cast<std::size_t>(firstRow + j) * rowBytes + x0;
            const double wj = w[j];
            for (std::size_t k = 0; k < n; ++k) acc[k] += wj * static_cast<double>(row[k]);
        }
        const double tolerance = TruncationTolerance(count);
        for (std::size_t k = 0; k < n; ++k) out[x0 + k] = ToByte(acc[k], weightSum, tolerance);
    }
}

constexpr std::size_t kChunkBytes = 1024;

}  // namespace

double Lanczos3(double x) {
    const double ax = std::fabs(x);
    if (ax == 0.0) return 1.0;
    if (ax >= kSupport) return 0.0;
    const double a = std::numbers::pi * ax;
    return 3.0 * std::sin(a) * std::sin(a / 3.0) / (a * a);
}

PixelImage ResampleImage(const Pixel* pixels, int width, int height, int newWidth, int newHeight) {
    if (!pixels || !PixelSizeFits(width, height)) return {};
    newWidth = std::max(newWidth, 1);
    newHeight = std::max(newHeight, 1);
    if (newWidth > kMaxResampleSize || newHeight > kMaxResampleSize) return {};
    if (newWidth == width && newHeight == height) return CopyImage(PixelImage{const_cast<Pixel*>(pixels), width, height});
    if (!PixelSizeFits(newWidth, height) || !PixelSizeFits(newWidth, newHeight)) return {};

    // Every table and buffer exists before the first pass, so a failure leaves nothing half done.
    AxisTaps horizontal, vertical;
    std::vector<double> rowsOfThread[2], accOfThread[2];
    try {
        horizontal = MakeTaps(width, newWidth);
        vertical = MakeTaps(height, newHeight);
        for (auto& row : rowsOfThread) row.resize(4 * static_cast<std::size_t>(width));
        for (auto& acc : accOfThread) acc.resize(kChunkBytes);
    } catch (const std::bad_alloc&) {
        return {};
    }
    PixelBuffer temporary(AllocatePixels(newWidth, height));
    if (!temporary) return {};
    PixelImage result = AllocateImage(newWidth, newHeight);
    if (result.IsNull()) return {};

    const auto* source = reinterpret_cast<const std::uint8_t*>(pixels);
    auto* middle = reinterpret_cast<std::uint8_t*>(temporary.get());
    auto* target = reinterpret_cast<std::uint8_t*>(result.pixels);
    const std::size_t sourceRowBytes = 4 * static_cast<std::size_t>(width);
    const std::size_t newRowBytes = 4 * static_cast<std::size_t>(newWidth);

    const long long horizontalWork = static_cast<long long>(horizontal.weights.size()) * height;
    ForRowHalves(height, horizontalWork, [&](int first, int end) {
        double* row = rowsOfThread[first == 0 ? 0 : 1].data();
        for (int y = first; y < end; ++y) {
            RowToDoubles(source + static_cast<std::size_t>(y) * sourceRowBytes, static_cast<int>(sourceRowBytes), row);
            HorizontalRow(row, horizontal, newWidth, middle + static_cast<std::size_t>(y) * newRowBytes);
        }
    });

    const long long verticalWork = static_cast<long long>(vertical.weights.size()) * newWidth;
    ForRowHalves(newHeight, verticalWork, [&](int first, int end) {
        double* acc = accOfThread[first == 0 ? 0 : 1].data();
        for (int y = first; y < end; ++y) {
            const auto index = static_cast<std::size_t>(y);
            VerticalRow(middle, newRowBytes, vertical.first[index], vertical.count[index],
                        vertical.weights.data() + vertical.offset[index], vertical.weightSum[index], acc,
                        kChunkBytes, target + index * newRowBytes);
        }
    });
    return result;
}

PixelImage ResizeNearest(const Pixel* pixels, int width, int height, int newWidth, int newHeight) {
    if (!pixels || !PixelSizeFits(width, height)) return {};
    newWidth = std::max(newWidth, 1);
    newHeight = std::max(newHeight, 1);
    std::vector<int> columns;
    try {
        columns.resize(static_cast<std::size_t>(newWidth));
    } catch (const std::bad_alloc&) {
        return {};
    }
    PixelImage result = AllocateImage(newWidth, newHeight);
    if (result.IsNull()) return {};
    const float sx = static_cast<float>(width) / static_cast<float>(newWidth);
    const float sy = static_cast<float>(height) / static_cast<float>(newHeight);
    // The products stay below the source size for every size an image can have; the limit only
    // guards the index.
    auto sourceIndex = [](int i, float step, int limit) {
        const auto v = static_cast<long long>(static_cast<double>(i) * static_cast<double>(step));
        return static_cast<int>(std::min<long long>(v, limit - 1));
    };
    for (int x = 0; x < newWidth; ++x) columns[static_cast<std::size_t>(x)] = sourceIndex(x, sx, width);
    ForRowHalves(newHeight, static_cast<long long>(newWidth) * newHeight / 8, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const Pixel* row = pixels + static_cast<std::size_t>(sourceIndex(y, sy, height)) * static_cast<std::size_t>(width);
            Pixel* out = result.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(newWidth);
            for (int x = 0; x < newWidth; ++x) out[x] = row[columns[static_cast<std::size_t>(x)]];
        }
    });
    return result;
}

}  // namespace brivel
