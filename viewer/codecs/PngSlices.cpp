#include "PngSlices.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include <zlib.h>

namespace brivel {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kWindow = 32768;          // deflate's window: the dictionary a slice is preset with
constexpr std::size_t kIdatChunk = 256 * 1024;  // data bytes per IDAT chunk

enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// One row of the image as PNG samples: red, green, blue (and alpha).
void SamplesOfRow(const PixelImage& image, int y, bool withAlpha, std::uint8_t* out) {
    const Pixel* row = image.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
    for (int x = 0; x < image.width; ++x) {
        const Pixel p = row[x];
        *out++ = static_cast<std::uint8_t>(p >> 16);
        *out++ = static_cast<std::uint8_t>(p >> 8);
        *out++ = static_cast<std::uint8_t>(p);
        if (withAlpha) *out++ = static_cast<std::uint8_t>(p >> 24);
    }
}

constexpr std::size_t kBlock = 2048;  // bytes filtered and costed at a time

// The cost libpng gives filtered bytes: their sum read as signed values, without sign. A block of at
// most kBlock bytes, so 32 bits hold the sum.
std::uint32_t BlockCost(const std::uint8_t* __restrict bytes, std::size_t length) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < length; ++i) sum += bytes[i] < 128 ? bytes[i] : 256u - bytes[i];
    return sum;
}

std::uint64_t Cost(const std::uint8_t* bytes, std::size_t length) {
    std::uint64_t sum = 0;
    for (std::size_t from = 0; from < length; from += kBlock)
        sum += BlockCost(bytes + from, std::min(kBlock, length - from));
    return sum;
}

// The four predictors over bytes [from, to) of a row, where every byte has a left neighbour bpp
// bytes before it. `raw` is the row, `up` the row above; the output goes to out[i]. Written as
// plain loops over independent bytes so the compiler can vectorise them.
void SubBytes(const std::uint8_t* __restrict raw, std::uint8_t* __restrict out, std::size_t bpp, std::size_t from,
              std::size_t to) {
    for (std::size_t i = from; i < to; ++i) out[i] = static_cast<std::uint8_t>(raw[i] - raw[i - bpp]);
}
void UpBytes(const std::uint8_t* __restrict raw, const std::uint8_t* __restrict up, std::uint8_t* __restrict out,
             std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) out[i] = static_cast<std::uint8_t>(raw[i] - up[i]);
}
void AverageBytes(const std::uint8_t* __restrict raw, const std::uint8_t* __restrict up, std::uint8_t* __restrict out,
                  std::size_t bpp, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        out[i] = static_cast<std::uint8_t>(raw[i] - ((raw[i - bpp] + up[i]) >> 1));
}
void PaethBytes(const std::uint8_t* __restrict raw, const std::uint8_t* __restrict up, std::uint8_t* __restrict out,
                std::size_t bpp, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        const int a = raw[i - bpp], b = up[i], c = up[i - bpp];
        // The distances of the estimate a + b - c from a, b and c.
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        const int predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        out[i] = static_cast<std::uint8_t>(raw[i] - predicted);
    }
}

// Filters rows with the adaptive choice. Keeps the samples of the row above between calls.
class RowFilter {
public:
    RowFilter(std::size_t rowBytes, int bytesPerPixel)
        : rowBytes_(rowBytes), bpp_(static_cast<std::size_t>(bytesPerPixel)), previous_(rowBytes, 0),
          current_(rowBytes) {
        for (std::size_t f = 0; f < candidates_.size(); ++f) {
            candidates_[f].resize(rowBytes + 1);
            candidates_[f][0] = static_cast<std::uint8_t>(f);
        }
    }
    // The samples of the row above the next one (zeros above the first row of the image).
    std::uint8_t* Previous() { return previous_.data(); }
    std::uint8_t* Current() { return current_.data(); }

    // Filters Current() against Previous(): returns the filter byte followed by the filtered row,
    // then makes Current() the row above the next one. The filter is the one with the smallest cost,
    // the earlier one on a tie; a candidate stops as soon as its cost reaches the best so far.
    const Bytes& FilterCurrent() {
        std::size_t best = kNone;
        std::uint64_t bestCost = Cost(current_.data(), rowBytes_);
        for (std::size_t f = kSub; f <= kPaeth; ++f) {
            const std::uint64_t cost = FilterWithin(static_cast<Filter>(f), bestCost);
            if (cost < bestCost) {
                bestCost = cost;
                best = f;
            }
        }
        if (best == kNone) std::copy(current_.begin(), current_.end(), candidates_[kNone].begin() + 1);
        std::swap(previous_, current_);
        return candidates_[best];
    }

private:
    // Fills the candidate of `filter` block by block and returns its cost, or a cost of at least
    // `limit` as soon as it reaches that (the rest is then left unfilled: it cannot be chosen).
    std::uint64_t FilterWithin(Filter filter, std::uint64_t limit) {
        const std::uint8_t* raw = current_.data();
        const std::uint8_t* up = previous_.data();
        std::uint8_t* out = candidates_[filter].data() + 1;
        // The first pixel has no left neighbour: a and c are 0 there, so Sub and Paeth keep the byte
        // (Paeth predicts b when a = c = 0, as b is nearest), and Average halves the byte above.
        const std::size_t head = std::min(bpp_, rowBytes_);
        for (std::size_t i = 0; i < head; ++i) {
            switch (filter) {
                case kSub: out[i] = raw[i]; break;
                case kUp: case kPaeth: out[i] = static_cast<std::uint8_t>(raw[i] - up[i]); break;
                case kAverage: out[i] = static_cast<std::uint8_t>(raw[i] - (up[i] >> 1)); break;
                case kNone: out[i] = raw[i]; break;
            }
        }
        std::uint64_t cost = BlockCost(out, head);
        for (std::size_t from = head; from < rowBytes_ && cost < limit; from += kBlock) {
            const std::size_t to = std::min(rowBytes_, from + kBlock);
            switch (filter) {
                case kSub: SubBytes(raw, out, bpp_, from, to); break;
                case kUp: UpBytes(raw, up, out, from, to); break;
                case kAverage: AverageBytes(raw, up, out, bpp_, from, to); break;
                case kPaeth: PaethBytes(raw, up, out, bpp_, from, to); break;
                case kNone: break;
            }
            cost += BlockCost(out + from, to - from);
        }
        return cost;
    }

    std::size_t rowBytes_;
    std::size_t bpp_;
    Bytes previous_;
    Bytes current_;
    std::array<Bytes, 5> candidates_;
};

// The rows [first, end) filtered and deflated (into `deflated` unless they went to the file at once).
struct Slice {
    int first = 0;
    int end = 0;
    bool last = false;
    Bytes deflated;
    uLong adler = 1;
    std::size_t filteredLength = 0;
    bool ok = false;
};

struct Deflater {
    z_stream stream{};
    bool open = false;
    ~Deflater() {
        if (open) deflateEnd(&stream);
    }
};

// Where a slice's compressed bytes go: a buffer of its own, or (the first slice) the file at once.
using Sink = std::function<void(const std::uint8_t* data, std::size_t length)>;

// Feeds `length` bytes (or none, to flush) into the stream and hands on what comes out.
bool Deflate(z_stream& stream, const std::uint8_t* data, std::size_t length, int flush, const Sink& out) {
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(length);
    std::uint8_t buffer[64 * 1024];
    do {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        const int status = deflate(&stream, flush);
        if (status == Z_STREAM_ERROR) return false;
        out(buffer, sizeof buffer - stream.avail_out);
        if (flush == Z_FINISH && status == Z_STREAM_END) return true;
    } while (stream.avail_out == 0 || stream.avail_in > 0);
    return flush != Z_FINISH;
}

void CompressSlice(const PixelImage& image, const PngSliceOptions& options, Slice& slice, const Sink& out) {
    const int bpp = options.withAlpha ? 4 : 3;
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(bpp);
    RowFilter filter(rowBytes, bpp);
    Deflater deflater;
    // Raw deflate: the zlib header and the Adler-32 sum of the joined stream are written once, by the
    // caller. Level and memory as libpng uses them.
    if (deflateInit2(&deflater.stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, options.strategy) != Z_OK) return;
    deflater.open = true;

    // The dictionary: the filtered rows just above the slice, as the single stream would have them
    // in its window. Filtering them needs the row above them too.
    if (slice.first > 0) {
        const std::size_t rowsForWindow = kWindow / (rowBytes + 1) + 1;
        const int start = std::max(0, slice.first - static_cast<int>(rowsForWindow));
        if (start > 0) SamplesOfRow(image, start - 1, options.withAlpha, filter.Previous());
        Bytes window;
        for (int y = start; y < slice.first; ++y) {
            SamplesOfRow(image, y, options.withAlpha, filter.Current());
            const Bytes& filtered = filter.FilterCurrent();
            window.insert(window.end(), filtered.begin(), filtered.end());
        }
        const std::size_t keep = std::min(window.size(), kWindow);
        if (deflateSetDictionary(&deflater.stream, window.data() + window.size() - keep, static_cast<uInt>(keep)) != Z_OK)
            return;
    }

    uLong adler = adler32(0, nullptr, 0);
    for (int y = slice.first; y < slice.end; ++y) {
        SamplesOfRow(image, y, options.withAlpha, filter.Current());
        const Bytes& filtered = filter.FilterCurrent();
        adler = adler32(adler, filtered.data(), static_cast<uInt>(filtered.size()));
        if (!Deflate(deflater.stream, filtered.data(), filtered.size(), Z_NO_FLUSH, out)) return;
    }
    // A full flush ends the slice on a byte boundary with nothing pending, so the next slice's blocks
    // can follow it directly; the last slice finishes the stream with the final block.
    if (!Deflate(deflater.stream, nullptr, 0, slice.last ? Z_FINISH : Z_FULL_FLUSH, out)) return;
    slice.adler = adler;
    slice.filteredLength = (rowBytes + 1) * static_cast<std::size_t>(slice.end - slice.first);
    slice.ok = true;
}

void Be32(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

// Writes chunks; remembers the first failure.
class ChunkWriter {
public:
    explicit ChunkWriter(const PngByteSink& sink) : sink_(sink) {}
    void Raw(const void* data, std::size_t length) {
        if (ok_ && length > 0) ok_ = sink_(static_cast<const std::uint8_t*>(data), length);
    }
    void Chunk(const char* type, const std::uint8_t* data, std::size_t length) {
        std::uint8_t head[8];
        Be32(head, static_cast<std::uint32_t>(length));
        std::memcpy(head + 4, type, 4);
        uLong crc = crc32(0, head + 4, 4);
        if (length > 0) crc = crc32(crc, data, static_cast<uInt>(length));
        std::uint8_t tail[4];
        Be32(tail, static_cast<std::uint32_t>(crc));
        Raw(head, 8);
        Raw(data, length);
        Raw(tail, 4);
    }
    [[nodiscard]] bool ok() const { return ok_; }

private:
    const PngByteSink& sink_;
    bool ok_ = true;
};

// Gathers the zlib stream into IDAT chunks of kIdatChunk bytes.
class IdatWriter {
public:
    explicit IdatWriter(ChunkWriter& chunks) : chunks_(chunks) { pending_.reserve(kIdatChunk); }
    void Append(const std::uint8_t* data, std::size_t length) {
        while (length > 0) {
            const std::size_t take = std::min(length, kIdatChunk - pending_.size());
            pending_.insert(pending_.end(), data, data + take);
            data += take;
            length -= take;
            if (pending_.size() == kIdatChunk) Flush();
        }
    }
    void Flush() {
        if (!pending_.empty()) chunks_.Chunk("IDAT", pending_.data(), pending_.size());
        pending_.clear();
    }

private:
    ChunkWriter& chunks_;
    Bytes pending_;
};

// Slices of whole rows, about equal, none smaller than minSliceBytes of samples.
std::vector<Slice> PlanSlices(const PixelImage& image, int bytesPerPixel, int wanted, std::size_t minSliceBytes) {
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(bytesPerPixel);
    const std::size_t total = rowBytes * static_cast<std::size_t>(image.height);
    const std::size_t bySizeCount = total / std::max<std::size_t>(1, minSliceBytes);
    const int bySize = static_cast<int>(std::clamp<std::size_t>(bySizeCount, 1, 1024));
    const int count = std::clamp(std::min(wanted, bySize), 1, image.height);
    std::vector<Slice> slices(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Slice& slice = slices[static_cast<std::size_t>(i)];
        slice.first = static_cast<int>(static_cast<long long>(image.height) * i / count);
        slice.end = static_cast<int>(static_cast<long long>(image.height) * (i + 1) / count);
    }
    slices.back().last = true;
    return slices;
}

// The second byte of the zlib header for a 32 KiB window at the default level, as zlib itself writes
// it: the level field says "default" (2), or "fastest" (0) for the strategies that skip the search.
std::uint8_t ZlibFlags(int strategy) {
    const unsigned levelField = strategy >= Z_HUFFMAN_ONLY ? 0 : 2;
    unsigned header = (0x78u << 8) | (levelField << 6);
    header += 31 - header % 31;
    return static_cast<std::uint8_t>(header & 0xFF);
}

}  // namespace

int UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

bool WritePngInSlices(const PixelImage& image, const PngByteSink& sink, const PngSliceOptions& options) {
    if (image.IsNull() || !PixelSizeFits(image.width, image.height)) return false;
    const int bpp = options.withAlpha ? 4 : 3;
    std::vector<Slice> slices = PlanSlices(image, bpp, std::max(1, options.slices), options.minSliceBytes);
    auto intoBuffer = [](Slice& slice) {
        return [&slice](const std::uint8_t* data, std::size_t length) {
            slice.deflated.insert(slice.deflated.end(), data, data + length);
        };
    };

    // Every slice but the first runs on a thread of its own into a buffer; a thread that cannot be
    // started leaves its slice to this thread, after the first.
    std::vector<std::thread> helpers;
    std::vector<Slice*> leftOver;
    for (std::size_t i = 1; i < slices.size(); ++i) {
        try {
            helpers.emplace_back([&image, &options, &intoBuffer, slice = &slices[i]] {
                CompressSlice(image, options, *slice, intoBuffer(*slice));
            });
        } catch (const std::system_error&) {
            leftOver.push_back(&slices[i]);
        }
    }
    // Joins the helpers on every way out: they refer to this frame.
    struct Joiner {
        std::vector<std::thread>& threads;
        ~Joiner() {
            for (std::thread& thread : threads)
                if (thread.joinable()) thread.join();
        }
    } joiner{helpers};

    ChunkWriter chunks(sink);
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    chunks.Raw(kSignature, sizeof kSignature);
    std::uint8_t header[13];
    Be32(header, static_cast<std::uint32_t>(image.width));
    Be32(header + 4, static_cast<std::uint32_t>(image.height));
    header[8] = 8;                             // bit depth
    header[9] = options.withAlpha ? 6 : 2;     // colour type: RGBA or RGB
    header[10] = header[11] = header[12] = 0;  // deflate, adaptive filtering, no interlace
    chunks.Chunk("IHDR", header, sizeof header);

    IdatWriter idat(chunks);
    const std::uint8_t zlibHeader[2] = {0x78, ZlibFlags(options.strategy)};
    idat.Append(zlibHeader, sizeof zlibHeader);
    // The first slice goes to the file as it is compressed, so only the others are held in memory.
    CompressSlice(image, options, slices[0], [&idat](const std::uint8_t* data, std::size_t length) {
        idat.Append(data, length);
    });
    for (Slice* slice : leftOver) CompressSlice(image, options, *slice, intoBuffer(*slice));
    for (std::thread& helper : helpers) helper.join();
    if (!std::all_of(slices.begin(), slices.end(), [](const Slice& s) { return s.ok; })) return false;

    uLong adler = slices[0].adler;
    for (std::size_t i = 1; i < slices.size(); ++i) {
        Slice& slice = slices[i];
        idat.Append(slice.deflated.data(), slice.deflated.size());
        adler = adler32_combine(adler, slice.adler, static_cast<z_off_t>(slice.filteredLength));
        Bytes().swap(slice.deflated);  // the file has it now
    }
    std::uint8_t trailer[4];
    Be32(trailer, static_cast<std::uint32_t>(adler));
    idat.Append(trailer, sizeof trailer);
    idat.Flush();
    chunks.Chunk("IEND", nullptr, 0);
    return chunks.ok();
}

bool WritePngInSlices(const PixelImage& image, const std::string& path, const PngSliceOptions& options) {
    if (image.IsNull() || !PixelSizeFits(image.width, image.height)) return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) return false;
    const PngByteSink toFile = [&file](const std::uint8_t* data, std::size_t length) {
        return std::fwrite(data, 1, length, file.get()) == length;
    };
    const bool written = WritePngInSlices(image, toFile, options);
    return std::fclose(file.release()) == 0 && written;
}

}  // namespace brivel
