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

std::uint8_t PaethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// The cost libpng gives a filtered row: the sum of the bytes read as signed values, without sign.
std::uint64_t Cost(const std::uint8_t* row, std::size_t length) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < length; ++i) sum += row[i] < 128 ? row[i] : 256 - row[i];
    return sum;
}

// Filters rows with the adaptive choice. Keeps the samples of the row above between calls.
class RowFilter {
public:
    RowFilter(std::size_t rowBytes, int bytesPerPixel)
        : rowBytes_(rowBytes), bpp_(static_cast<std::size_t>(bytesPerPixel)), previous_(rowBytes, 0),
          current_(rowBytes) {
        for (Bytes& candidate : candidates_) candidate.resize(rowBytes + 1);
    }
    // The samples of the row above the next one (zeros above the first row of the image).
    std::uint8_t* Previous() { return previous_.data(); }
    std::uint8_t* Current() { return current_.data(); }

    // Filters Current() against Previous(): returns the filter byte followed by the filtered row,
    // then makes Current() the row above the next one.
    const Bytes& FilterCurrent() {
        const std::uint8_t* raw = current_.data();
        const std::uint8_t* up = previous_.data();
        for (int f = 0; f < 5; ++f) candidates_[static_cast<std::size_t>(f)][0] = static_cast<std::uint8_t>(f);
        std::uint8_t* none = candidates_[kNone].data() + 1;
        std::uint8_t* sub = candidates_[kSub].data() + 1;
        std::uint8_t* upRow = candidates_[kUp].data() + 1;
        std::uint8_t* average = candidates_[kAverage].data() + 1;
        std::uint8_t* paeth = candidates_[kPaeth].data() + 1;
        for (std::size_t i = 0; i < rowBytes_; ++i) {
            const int x = raw[i];
            const int a = i >= bpp_ ? raw[i - bpp_] : 0;
            const int b = up[i];
            const int c = i >= bpp_ ? up[i - bpp_] : 0;
            none[i] = static_cast<std::uint8_t>(x);
            sub[i] = static_cast<std::uint8_t>(x - a);
            upRow[i] = static_cast<std::uint8_t>(x - b);
            average[i] = static_cast<std::uint8_t>(x - ((a + b) >> 1));
            paeth[i] = static_cast<std::uint8_t>(x - PaethPredictor(a, b, c));
        }
        std::size_t best = kNone;
        std::uint64_t bestCost = Cost(none, rowBytes_);
        for (std::size_t f = kSub; f <= kPaeth; ++f) {
            const std::uint64_t cost = Cost(candidates_[f].data() + 1, rowBytes_);
            if (cost < bestCost) {
                bestCost = cost;
                best = f;
            }
        }
        std::swap(previous_, current_);
        return candidates_[best];
    }

private:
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
    explicit ChunkWriter(std::FILE* file) : file_(file) {}
    void Raw(const void* data, std::size_t length) {
        if (ok_ && length > 0) ok_ = std::fwrite(data, 1, length, file_) == length;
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
    std::FILE* file_;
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

bool WritePngInSlices(const PixelImage& image, const std::string& path, const PngSliceOptions& options) {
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

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) return false;
    ChunkWriter chunks(file.get());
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
    const bool written = chunks.ok();
    return std::fclose(file.release()) == 0 && written;
}

}  // namespace brivel
