#include "ScaleForDisplay.h"

#include "ParallelRows.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#define BRIVEL_DISPLAY_AVX2 1
#endif

namespace brivel {
namespace {

// Positions are in source pixels x 256. The step is (source length x 256) / new length in single
// precision, and each position is trunc(i x step) with the product also in single precision.
inline long long FixedPosition(int i, float step) {
    return static_cast<long long>(static_cast<float>(i) * step);
}

inline float FixedStep(int oldLength, int newLength) {
    return static_cast<float>(static_cast<long long>(oldLength) * 256) / static_cast<float>(newLength);
}

// The source span of one output position for the area average: the source cells first .. first +
// count - 1 with their weights (0..256).
struct Span {
    int first = 0;
    int count = 0;
    std::size_t offset = 0;  // into the weight table
    std::uint32_t weightSum = 0;
};

// The spans of one axis. `rows` selects the row rule: a span whose end was limited gives its last row
// the weight 255; for columns the last cell's weight is the end fraction, which is 255 there as well.
void MakeSpans(int oldLength, int newLength, bool rows, std::vector<Span>& spans, std::vector<std::uint32_t>& weights) {
    const float step = FixedStep(oldLength, newLength);
    const long long limit = static_cast<long long>(oldLength) * 256 - 1;
    spans.resize(static_cast<std::size_t>(newLength));
    weights.clear();
    for (int i = 0; i < newLength; ++i) {
        long long start = FixedPosition(i, step);
        long long end = oldLength < newLength ? start + 256 : FixedPosition(i + 1, step);
        bool limited = false;
        if (end > limit) {
            end = limit;
            limited = true;
        }
        // Rounding of very large steps could put a start past the end; keep the span inside the source.
        start = std::min(start, end);
        const auto firstCell = static_cast<int>(start >> 8);
        const auto lastCell = static_cast<int>(end >> 8);
        Span& span = spans[static_cast<std::size_t>(i)];
        span.first = firstCell;
        span.count = lastCell - firstCell + 1;
        span.offset = weights.size();
        span.weightSum = 0;
        for (int cell = firstCell; cell <= lastCell; ++cell) {
            std::uint32_t w = 256;
            if (firstCell == lastCell) {
                w = 256;
            } else if (cell == firstCell) {
                w = 256 - static_cast<std::uint32_t>(start & 255);
            } else if (cell == lastCell) {
                w = rows && limited ? 255 : static_cast<std::uint32_t>(end & 255);
            }
            weights.push_back(w);
            span.weightSum += w;
        }
    }
}

// Tables reused between calls on the same thread (the view scales on its one thread).
struct DisplayTables {
    std::vector<Span> columns, rows;
    std::vector<std::uint32_t> columnWeights, rowWeights;
    std::vector<int> bilinearColumns;
    std::vector<std::uint32_t> columnSums[2];  // per-thread vertical sums of one output row
};

DisplayTables& Tables() {
    thread_local DisplayTables tables;
    return tables;
}

BRIVEL_VECTOR_CLONES
void HalveRows(const Pixel* source, int width, int newWidth, int firstRow, int endRow, Pixel* out) {
    for (int y = firstRow; y < endRow; ++y) {
        const auto* top = reinterpret_cast<const std::uint8_t*>(source + static_cast<std::size_t>(2 * y) * static_cast<std::size_t>(width));
        const std::uint8_t* bottom = top + 4 * static_cast<std::size_t>(width);
        auto* o = reinterpret_cast<std::uint8_t*>(out + static_cast<std::size_t>(y) * static_cast<std::size_t>(newWidth));
        for (int x = 0; x < newWidth; ++x) {
            for (int c = 0; c < 4; ++c) {
                const int i = 8 * x + c;
                const unsigned sum = static_cast<unsigned>(top[i]) + top[i + 4] + bottom[i] + bottom[i + 4];
                o[4 * x + c] = static_cast<std::uint8_t>(sum >> 2);
            }
        }
    }
}

void Bilinear(const Pixel* source, int width, int height, int newWidth, int newHeight, Pixel* out,
              DisplayTables& tables) {
    const float xs = FixedStep(width, newWidth);
    const float ys = FixedStep(height, newHeight);
    const long long maxX = static_cast<long long>(width) * 256 - 257;
    const long long maxY = static_cast<long long>(height) * 256 - 257;
    tables.bilinearColumns.resize(static_cast<std::size_t>(newWidth));
    for (int x = 0; x < newWidth; ++x) {
        tables.bilinearColumns[static_cast<std::size_t>(x)] = static_cast<int>(std::min(FixedPosition(x, xs), maxX));
    }
    const int* columns = tables.bilinearColumns.data();
    // A one-pixel-wide or -high source gives a limit of -1: position -1 has the neighbours -1 and 0,
    // both taken at the edge.
    auto edge = [](int i, int length) { return i < 0 ? 0 : (i >= length ? length - 1 : i); };
    ForRowHalves(newHeight, static_cast<long long>(newWidth) * newHeight, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const int fixedY = static_cast<int>(std::min(FixedPosition(y, ys), maxY));
            const int iy = fixedY >> 8;
            const std::uint32_t fy = static_cast<std::uint32_t>(fixedY) & 255;
            const auto* row0 = reinterpret_cast<const std::uint8_t*>(source + static_cast<std::size_t>(edge(iy, height)) * static_cast<std::size_t>(width));
            const auto* row1 = reinterpret_cast<const std::uint8_t*>(source + static_cast<std::size_t>(edge(iy + 1, height)) * static_cast<std::size_t>(width));
            auto* o = reinterpret_cast<std::uint8_t*>(out + static_cast<std::size_t>(y) * static_cast<std::size_t>(newWidth));
            for (int x = 0; x < newWidth; ++x) {
                const int fixedX = columns[x];
                const int ix = fixedX >> 8;
                const std::uint32_t fx = static_cast<std::uint32_t>(fixedX) & 255;
                const std::size_t x0 = 4 * static_cast<std::size_t>(edge(ix, width));
                const std::size_t x1 = 4 * static_cast<std::size_t>(edge(ix + 1, width));
                const std::uint32_t w00 = (256 - fy) * (256 - fx), w10 = (256 - fy) * fx;
                const std::uint32_t w01 = fy * (256 - fx), w11 = fy * fx;
                for (int c = 0; c < 3; ++c) {
                    const std::uint32_t sum = w00 * row0[x0 + c] + w10 * row0[x1 + c] + w01 * row1[x0 + c] + w11 * row1[x1 + c];
                    o[4 * x + c] = static_cast<std::uint8_t>(sum >> 16);
                }
                o[4 * x + 3] = 0;
            }
        }
    });
}

// Vertical stage of the separable area average: sums[i] = sum over the span's rows of row weight x
// byte i of that row. A span has at most 257 rows when the guard shift is 0, so 32 bits hold it.
BRIVEL_VECTOR_CLONES
void SumRows(const std::uint8_t* source, std::size_t rowBytes, const Span& span, const std::uint32_t* rowWeights,
             std::uint32_t* sums) {
    for (int j = 0; j < span.count; ++j) {
        const std::uint8_t* row = source + static_cast<std::size_t>(span.first + j) * rowBytes;
        const std::uint32_t w = rowWeights[span.offset + static_cast<std::size_t>(j)];
        if (j == 0) {
            for (std::size_t i = 0; i < rowBytes; ++i) sums[i] = w * row[i];
        } else {
            for (std::size_t i = 0; i < rowBytes; ++i) sums[i] += w * row[i];
        }
    }
}

// Horizontal stage: each output pixel's channel is sum(column weight x column sum) / (column weight sum
// x row weight sum). With a guard shift of 0 each cell's weight is exactly column weight x row weight,
// so these two stages give the cell-by-cell result. The quotient of two integers below 2^53 truncated
// from a double is the integer quotient.
void SumColumns(const std::uint32_t* sums, const std::vector<Span>& columns, const std::uint32_t* columnWeights,
                std::uint32_t rowWeightSum, int newWidth, std::uint8_t* out) {
    for (int x = 0; x < newWidth; ++x) {
        const Span& span = columns[static_cast<std::size_t>(x)];
        const std::uint32_t* w = columnWeights + span.offset;
        const std::uint32_t* s = sums + 4 * static_cast<std::size_t>(span.first);
        std::uint64_t acc[3] = {0, 0, 0};
        for (int j = 0; j < span.count; ++j) {
            for (int c = 0; c < 3; ++c) acc[c] += static_cast<std::uint64_t>(w[j]) * s[4 * j + c];
        }
        const std::uint64_t total = static_cast<std::uint64_t>(span.weightSum) * rowWeightSum;
        for (int c = 0; c < 3; ++c) {
            out[4 * x + c] = total == 0 ? 0 : static_cast<std::uint8_t>(static_cast<double>(acc[c]) / static_cast<double>(total));
        }
        out[4 * x + 3] = 0;
    }
}

#if BRIVEL_DISPLAY_AVX2
// AVX2 forms of the two stages, for the common case of a screen fit: the column sums of eight bytes
// stay in a register while the span's rows are added, and the horizontal stage works on all four
// channels of a pixel at once in doubles, where every product and sum is an integer below 2^53 and so
// exact. The results are those of the plain stages.
__attribute__((target("avx2"))) void SumRowsAvx2(const std::uint8_t* source, std::size_t rowBytes, const Span& span,
                                                 const std::uint32_t* rowWeights, std::uint32_t* sums) {
    const std::uint8_t* top = source + static_cast<std::size_t>(span.first) * rowBytes;
    const std::uint32_t* w = rowWeights + span.offset;
    std::size_t i = 0;
    for (; i + 8 <= rowBytes; i += 8) {
        __m256i acc = _mm256_setzero_si256();
        const std::uint8_t* p = top + i;
        for (int j = 0; j < span.count; ++j, p += rowBytes) {
            const __m256i v = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
            acc = _mm256_add_epi32(acc, _mm256_mullo_epi32(v, _mm256_set1_epi32(static_cast<int>(w[j]))));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i), acc);
    }
    for (; i < rowBytes; ++i) {
        std::uint32_t acc = 0;
        const std::uint8_t* p = top + i;
        for (int j = 0; j < span.count; ++j, p += rowBytes) acc += w[j] * *p;
        sums[i] = acc;
    }
}

__attribute__((target("avx2"))) void SumColumnsAvx2(const std::uint32_t* sums, const std::vector<Span>& columns,
                                                    const std::uint32_t* columnWeights, std::uint32_t rowWeightSum,
                                                    int newWidth, std::uint8_t* out) {
    for (int x = 0; x < newWidth; ++x) {
        const Span& span = columns[static_cast<std::size_t>(x)];
        const std::uint32_t* w = columnWeights + span.offset;
        const std::uint32_t* s = sums + 4 * static_cast<std::size_t>(span.first);
        __m256d acc = _mm256_setzero_pd();
        for (int j = 0; j < span.count; ++j) {
            // Column sums stay below 2^31 (at most 257 rows x 256 x 255), so the signed conversion is exact.
            const __m256d v = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * j)));
            acc = _mm256_add_pd(acc, _mm256_mul_pd(_mm256_set1_pd(static_cast<double>(w[j])), v));
        }
        const double total = static_cast<double>(span.weightSum) * static_cast<double>(rowWeightSum);
        std::uint32_t packed = 0;
        if (total != 0.0) {
            const __m128i q = _mm256_cvttpd_epi32(_mm256_div_pd(acc, _mm256_set1_pd(total)));
            packed = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(q, q), q)));
        }
        packed &= 0x00FFFFFFu;  // alpha 0
        std::memcpy(out + 4 * static_cast<std::size_t>(x), &packed, 4);
    }
}

const bool kUseAvx2 = __builtin_cpu_supports("avx2");
#else
constexpr bool kUseAvx2 = false;
#endif

// The cell-by-cell area average, for reductions so strong that the cell weights are shifted.
void AverageCells(const Pixel* source, int width, const DisplayTables& tables, int shift, int newWidth,
                  int firstRow, int endRow, Pixel* out) {
    for (int y = firstRow; y < endRow; ++y) {
        const Span& rowSpan = tables.rows[static_cast<std::size_t>(y)];
        auto* o = reinterpret_cast<std::uint8_t*>(out + static_cast<std::size_t>(y) * static_cast<std::size_t>(newWidth));
        for (int x = 0; x < newWidth; ++x) {
            const Span& columnSpan = tables.columns[static_cast<std::size_t>(x)];
            std::uint64_t acc[3] = {0, 0, 0};
            std::uint64_t total = 0;
            for (int r = 0; r < rowSpan.count; ++r) {
                const std::uint32_t rw = tables.rowWeights[rowSpan.offset + static_cast<std::size_t>(r)];
                const auto* row = reinterpret_cast<const std::uint8_t*>(source + static_cast<std::size_t>(rowSpan.first + r) * static_cast<std::size_t>(width));
                for (int c = 0; c < columnSpan.count; ++c) {
                    const std::uint32_t cw = tables.columnWeights[columnSpan.offset + static_cast<std::size_t>(c)];
                    const std::uint32_t w = (cw * rw) >> shift;
                    const std::uint8_t* p = row + 4 * static_cast<std::size_t>(columnSpan.first + c);
                    for (int k = 0; k < 3; ++k) acc[k] += static_cast<std::uint64_t>(w) * p[k];
                    total += w;
                }
            }
            for (int k = 0; k < 3; ++k) o[4 * x + k] = total == 0 ? 0 : static_cast<std::uint8_t>(acc[k] / total);
            o[4 * x + 3] = 0;
        }
    }
}

}  // namespace

int DisplayGuardShift(int width, int height, int newWidth, int newHeight) {
    const long long cells = static_cast<long long>(height / newHeight + 1) * (width / newWidth + 1);
    const float e = static_cast<float>(cells) * 16777216.0f / 4294967040.0f;
    if (!(e > 1.0f)) return 0;
    const int shift = static_cast<int>(std::ceil(std::log2(e)));
    return std::min(shift, 15);
}

PixelImage ScaleForDisplay(const Pixel* pixels, int width, int height, int newWidth, int newHeight) {
    if (!pixels || !PixelSizeFits(width, height) || !PixelSizeFits(newWidth, newHeight)) return {};
    PixelImage result = AllocateImage(newWidth, newHeight);
    if (result.IsNull()) return {};

    if (width == 2 * newWidth && height == 2 * newHeight) {
        ForRowHalves(newHeight, static_cast<long long>(newWidth) * newHeight, [&](int first, int end) {
            HalveRows(pixels, width, newWidth, first, end, result.pixels);
        });
        return result;
    }

    DisplayTables& tables = Tables();
    try {
        if (width < newWidth && height < newHeight) {
            Bilinear(pixels, width, height, newWidth, newHeight, result.pixels, tables);
            return result;
        }
        MakeSpans(width, newWidth, false, tables.columns, tables.columnWeights);
        MakeSpans(height, newHeight, true, tables.rows, tables.rowWeights);
        const int shift = DisplayGuardShift(width, height, newWidth, newHeight);
        if (shift == 0) {
            for (auto& sums : tables.columnSums) sums.resize(4 * static_cast<std::size_t>(width));
        }
        const long long work = static_cast<long long>(width) * height;
        ForRowHalves(newHeight, work, [&](int first, int end) {
            if (shift != 0) {
                AverageCells(pixels, width, tables, shift, newWidth, first, end, result.pixels);
                return;
            }
            std::uint32_t* sums = tables.columnSums[first == 0 ? 0 : 1].data();
            const std::size_t rowBytes = 4 * static_cast<std::size_t>(width);
            for (int y = first; y < end; ++y) {
                const Span& rowSpan = tables.rows[static_cast<std::size_t>(y)];
                auto* out = reinterpret_cast<std::uint8_t*>(result.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(newWidth));
                const auto* in = reinterpret_cast<const std::uint8_t*>(pixels);
#if BRIVEL_DISPLAY_AVX2
                if (kUseAvx2 && VectorLoopsEnabled()) {
                    SumRowsAvx2(in, rowBytes, rowSpan, tables.rowWeights.data(), sums);
                    SumColumnsAvx2(sums, tables.columns, tables.columnWeights.data(), rowSpan.weightSum, newWidth, out);
                    continue;
                }
#endif
                SumRows(in, rowBytes, rowSpan, tables.rowWeights.data(), sums);
                SumColumns(sums, tables.columns, tables.columnWeights.data(), rowSpan.weightSum, newWidth, out);
            }
        });
    } catch (const std::bad_alloc&) {
        FreeImage(result);
        return {};
    }
    return result;
}

}  // namespace brivel
