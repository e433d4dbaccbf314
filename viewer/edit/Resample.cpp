#include "Resample.h"

#include "ParallelRows.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <numbers>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#define BRIVEL_RESAMPLE_AVX2 1
#endif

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
void RowToDoubles(const std::uint8_t* row, int bytes, double* out) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<double>(row[i]);
}

// The horizontal pass for one row. Each channel's sum runs over the taps in ascending order, exactly as
// the plain per-channel loop would.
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

#if BRIVEL_RESAMPLE_AVX2
// AVX2 forms of the three loops above. They multiply and add separately (never fused), in the same
// order per channel as the plain loops, so every byte comes out the same; the tests compare them with
// a plain implementation.
__attribute__((target("avx2"))) inline __m128i QuotientBytes(__m256d sum, __m256d weightSum, __m256d tolerance) {
    __m256d q = _mm256_add_pd(_mm256_div_pd(sum, weightSum), tolerance);
    q = _mm256_min_pd(_mm256_max_pd(q, _mm256_setzero_pd()), _mm256_set1_pd(255.0));
    return _mm256_cvttpd_epi32(q);  // four int32 in 0..255
}

__attribute__((target("avx2"))) void RowToDoublesAvx2(const std::uint8_t* row, int bytes, double* out) {
    int i = 0;
    for (; i + 8 <= bytes; i += 8) {
        const __m256i ints = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i)));
        _mm256_storeu_pd(out + i, _mm256_cvtepi32_pd(_mm256_castsi256_si128(ints)));
        _mm256_storeu_pd(out + i + 4, _mm256_cvtepi32_pd(_mm256_extracti128_si256(ints, 1)));
    }
    for (; i < bytes; ++i) out[i] = static_cast<double>(row[i]);
}

__attribute__((target("avx2"))) inline void StoreQuotient(__m256d acc, double sum, int count, std::uint8_t* out) {
    const __m128i ints = QuotientBytes(acc, _mm256_set1_pd(sum), _mm256_set1_pd(TruncationTolerance(count)));
    const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(ints, ints), _mm_setzero_si128());
    const int packed = _mm_cvtsi128_si32(bytes);
    std::memcpy(out, &packed, 4);
}

// One output pixel's sum is a chain of dependent additions; four neighbouring pixels with the same
// number of taps are summed side by side so that the chains overlap instead of waiting on each other.
__attribute__((target("avx2"))) void HorizontalRowAvx2(const double* row, const AxisTaps& taps, int newWidth,
                                                       std::uint8_t* out) {
    const int* counts = taps.count.data();
    int p = 0;
    while (p < newWidth) {
        const auto index = static_cast<std::size_t>(p);
        const int count = counts[index];
        if (p + 4 <= newWidth && count > 0 && counts[index + 1] == count && counts[index + 2] == count &&
            counts[index + 3] == count) {
            const double* w0 = taps.weights.data() + taps.offset[index];
            const double* w1 = taps.weights.data() + taps.offset[index + 1];
            const double* w2 = taps.weights.data() + taps.offset[index + 2];
            const double* w3 = taps.weights.data() + taps.offset[index + 3];
            const double* v0 = row + 4 * static_cast<std::size_t>(taps.first[index]);
            const double* v1 = row + 4 * static_cast<std::size_t>(taps.first[index + 1]);
            const double* v2 = row + 4 * static_cast<std::size_t>(taps.first[index + 2]);
            const double* v3 = row + 4 * static_cast<std::size_t>(taps.first[index + 3]);
            __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
            for (int j = 0; j < count; ++j) {
                a0 = _mm256_add_pd(a0, _mm256_mul_pd(_mm256_broadcast_sd(w0 + j), _mm256_loadu_pd(v0 + 4 * j)));
                a1 = _mm256_add_pd(a1, _mm256_mul_pd(_mm256_broadcast_sd(w1 + j), _mm256_loadu_pd(v1 + 4 * j)));
                a2 = _mm256_add_pd(a2, _mm256_mul_pd(_mm256_broadcast_sd(w2 + j), _mm256_loadu_pd(v2 + 4 * j)));
                a3 = _mm256_add_pd(a3, _mm256_mul_pd(_mm256_broadcast_sd(w3 + j), _mm256_loadu_pd(v3 + 4 * j)));
            }
            const __m256d accs[4] = {a0, a1, a2, a3};
            for (std::size_t k = 0; k < 4; ++k) {
                const double sum = taps.weightSum[index + k];
                if (sum == 0.0) {
                    std::memset(out + 4 * (index + k), 0, 4);
                } else {
                    StoreQuotient(accs[k], sum, count, out + 4 * (index + k));
                }
            }
            p += 4;
            continue;
        }
        const double sum = taps.weightSum[index];
        if (count == 0 || sum == 0.0) {
            std::memset(out + 4 * index, 0, 4);
        } else {
            const double* w = taps.weights.data() + taps.offset[index];
            const double* v = row + 4 * static_cast<std::size_t>(taps.first[index]);
            __m256d acc = _mm256_setzero_pd();
            for (int j = 0; j < count; ++j) {
                acc = _mm256_add_pd(acc, _mm256_mul_pd(_mm256_broadcast_sd(w + j), _mm256_loadu_pd(v + 4 * j)));
            }
            StoreQuotient(acc, sum, count, out + 4 * index);
        }
        ++p;
    }
}

__attribute__((target("avx2"))) void VerticalRowAvx2(const std::uint8_t* source, std::size_t rowBytes, int firstRow,
                                                     int count, const double* w, double weightSum, std::uint8_t* out) {
    if (count == 0 || weightSum == 0.0) {
        std::memset(out, 0, rowBytes);
        return;
    }
    const double tolerance = TruncationTolerance(count);
    const __m256d sumVector = _mm256_set1_pd(weightSum);
    const __m256d toleranceVector = _mm256_set1_pd(tolerance);
    const std::uint8_t* top = source + static_cast<std::size_t>(firstRow) * rowBytes;
    std::size_t k = 0;
    // Sixteen bytes at a time, their sums in registers while the taps run down the rows.
    for (; k + 16 <= rowBytes; k += 16) {
        __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
        const std::uint8_t* p = top + k;
        for (int j = 0; j < count; ++j, p += rowBytes) {
            const __m256d wj = _mm256_broadcast_sd(w + j);
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m256i lo = _mm256_cvtepu8_epi32(b);
            const __m256i hi = _mm256_cvtepu8_epi32(_mm_srli_si128(b, 8));
            a0 = _mm256_add_pd(a0, _mm256_mul_pd(wj, _mm256_cvtepi32_pd(_mm256_castsi256_si128(lo))));
            a1 = _mm256_add_pd(a1, _mm256_mul_pd(wj, _mm256_cvtepi32_pd(_mm256_extracti128_si256(lo, 1))));
            a2 = _mm256_add_pd(a2, _mm256_mul_pd(wj, _mm256_cvtepi32_pd(_mm256_castsi256_si128(hi))));
            a3 = _mm256_add_pd(a3, _mm256_mul_pd(wj, _mm256_cvtepi32_pd(_mm256_extracti128_si256(hi, 1))));
        }
        const __m128i q0 = QuotientBytes(a0, sumVector, toleranceVector);
        const __m128i q1 = QuotientBytes(a1, sumVector, toleranceVector);
        const __m128i q2 = QuotientBytes(a2, sumVector, toleranceVector);
        const __m128i q3 = QuotientBytes(a3, sumVector, toleranceVector);
        const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(q0, q1), _mm_packus_epi32(q2, q3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), bytes);
    }
    for (; k < rowBytes; ++k) {
        double acc = 0.0;
        const std::uint8_t* p = top + k;
        for (int j = 0; j < count; ++j, p += rowBytes) acc += w[j] * static_cast<double>(*p);
        out[k] = ToByte(acc, weightSum, tolerance);
    }
}

const bool kUseAvx2 = __builtin_cpu_supports("avx2");
#else
constexpr bool kUseAvx2 = false;
#endif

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
            const std::uint8_t* in = source + static_cast<std::size_t>(y) * sourceRowBytes;
            std::uint8_t* out = middle + static_cast<std::size_t>(y) * newRowBytes;
#if BRIVEL_RESAMPLE_AVX2
            if (kUseAvx2 && VectorLoopsEnabled()) {
                RowToDoublesAvx2(in, static_cast<int>(sourceRowBytes), row);
                HorizontalRowAvx2(row, horizontal, newWidth, out);
                continue;
            }
#endif
            RowToDoubles(in, static_cast<int>(sourceRowBytes), row);
            HorizontalRow(row, horizontal, newWidth, out);
        }
    });

    const long long verticalWork = static_cast<long long>(vertical.weights.size()) * newWidth;
    ForRowHalves(newHeight, verticalWork, [&](int first, int end) {
        double* acc = accOfThread[first == 0 ? 0 : 1].data();
        for (int y = first; y < end; ++y) {
            const auto index = static_cast<std::size_t>(y);
#if BRIVEL_RESAMPLE_AVX2
            if (kUseAvx2 && VectorLoopsEnabled()) {
                VerticalRowAvx2(middle, newRowBytes, vertical.first[index], vertical.count[index],
                                vertical.weights.data() + vertical.offset[index], vertical.weightSum[index],
                                target + index * newRowBytes);
                continue;
            }
#endif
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
