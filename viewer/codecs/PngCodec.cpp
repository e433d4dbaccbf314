#include "PngCodec.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "ImageHelpers.h"
#include "PngSlices.h"
#include "RegularFile.h"

namespace brivel {
namespace {

// Everything a decode holds, outside the frame that setjmp saves, so the jump back from a libpng
// error can release it.
struct PngReadState {
    std::FILE* file = nullptr;           // the source: a file, or
    const std::uint8_t* data = nullptr;  // the whole file in memory, read from `offset` on
    std::size_t size = 0;
    std::size_t offset = 0;
    DecodeFacts* facts = nullptr;  // where the side information goes
    png_structp png = nullptr;
    png_infop info = nullptr;
    Pixel* pixels = nullptr;
    std::vector<png_bytep> rows;
    int width = 0;
    int height = 0;
    bool withAlpha = false;
};

// libpng's own handlers print to standard error, which a viewer has no use for: errors jump back to
// the setjmp of the caller without a word, warnings are dropped.
[[noreturn]] void JumpBack(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

// libpng's read callback over a file in memory; running out of bytes is an error like a short file.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
    if (length > state->size - state->offset) png_error(png, "unexpected end of data");
    std::copy_n(state->data + state->offset, length, out);
    state->offset += length;
}

bool RunDecode(PngReadState& state) {
    if (setjmp(png_jmpbuf(state.png))) return false;

    if (state.file)
        png_init_io(state.png, state.file);
    else
        png_set_read_fn(state.png, &state, ReadFromMemory);
    png_set_sig_bytes(state.png, 8);
    png_read_info(state.png, state.info);
    const png_uint_32 width = png_get_image_width(state.png, state.info);
    const png_uint_32 height = png_get_image_height(state.png, state.info);
    const int colourType = png_get_color_type(state.png, state.info);
    const int bitDepth = png_get_bit_depth(state.png, state.info);

    DecodeFacts& facts = *state.facts;
    facts.pngColourType = colourType;
    facts.pngBitDepth = bitDepth;
    // Only a real alpha channel counts: a palette or grey image made transparent by tRNS arrives with
    // alpha bytes, but hasAlpha stays clear for it.
    facts.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) ? 1 : 0;
    facts.nativeDecode = 1;

    if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth == 1) png_set_expand(state.png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(state.png);
    if (png_get_valid(state.png, state.info, PNG_INFO_tRNS)) png_set_expand(state.png);
    if (bitDepth == 16) png_set_strip_16(state.png);
    png_set_packing(state.png);
    // Rows go straight into the pixel block: blue, green, red order, and a 0 byte after each RGB
    // triple (images without alpha carry 0 there). The filler is not applied to rows with alpha.
    png_set_bgr(state.png);
    png_set_filler(state.png, 0, PNG_FILLER_AFTER);
    png_set_interlace_handling(state.png);
    png_read_update_info(state.png, state.info);

    const int outType = png_get_color_type(state.png, state.info);
    if (outType != PNG_COLOR_TYPE_RGB && outType != PNG_COLOR_TYPE_RGB_ALPHA) return false;
    if (png_get_bit_depth(state.png, state.info) != 8) return false;
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return false;
    state.width = static_cast<int>(width);
    state.height = static_cast<int>(height);
    if (!PixelSizeFits(state.width, state.height)) return false;
    if (png_get_rowbytes(state.png, state.info) != static_cast<std::size_t>(width) * 4) return false;
    state.withAlpha = outType == PNG_COLOR_TYPE_RGB_ALPHA;

    state.pixels = AllocatePixels(state.width, state.height);
    if (!state.pixels) return false;
    state.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        state.rows[y] = reinterpret_cast<png_bytep>(state.pixels + static_cast<std::size_t>(y) * width);
    png_read_image(state.png, state.rows.data());
    return true;
}

}  // namespace

namespace {

// Runs the decode over a prepared source (the signature already checked and skipped).
PixelImage FinishDecode(PngReadState& state) {
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpBack, IgnoreWarning);
    if (state.png) state.info = png_create_info_struct(state.png);
    const bool decoded = state.png && state.info && RunDecode(state);
    png_destroy_read_struct(state.png ? &state.png : nullptr, state.info ? &state.info : nullptr, nullptr);
    if (!decoded) {
        FreePixels(state.pixels);
        return {};
    }
    PixelImage image{state.pixels, state.width, state.height};
    if (state.withAlpha) {
        // Fully transparent pixels become white: their colour is meaningless and often black, which
        // looks wrong wherever alpha is ignored.
        const std::size_t count = image.PixelCount();
        for (std::size_t i = 0; i < count; ++i)
            if (image.pixels[i] <= 0x00FFFFFFu) image.pixels[i] = 0x00FFFFFFu;
    }
    return image;
}

}  // namespace

DecodedImage LoadPng(const std::string& path) {
    DecodedImage decoded;
    PngReadState state;
    state.file = OpenRegularFileStream(path);
    if (!state.file) return decoded;
    png_byte signature[8];
    if (std::fread(signature, 1, 8, state.file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        std::fclose(state.file);
        return decoded;
    }
    state.facts = &decoded.facts;
    decoded.image = FinishDecode(state);
    std::fclose(state.file);
    return decoded;
}

PixelImage DecodePng(const std::uint8_t* data, std::size_t size, DecodeFacts& facts) {
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return {};
    PngReadState state;
    state.data = data;
    state.size = size;
    state.offset = 8;
    state.facts = &facts;
    return FinishDecode(state);
}

namespace {

// Everything an encode holds, outside the frame that setjmp saves. Without a file the encoder only
// counts the bytes it would write, which is all the strategy trial needs.
struct PngWriteState {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
    std::size_t bytesWritten = 0;
};

void CountBytes(png_structp png, png_bytep, png_size_t length) {
    static_cast<PngWriteState*>(png_get_io_ptr(png))->bytesWritten += length;
}
void FlushNothing(png_structp) {}

// libpng's own strategy choice (Z_FILTERED for filtered rows).
constexpr int kLibraryStrategy = -1;

std::vector<int> AllRows(int height) {
    std::vector<int> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = y;
    return rows;
}

// The rows the strategy trial compresses: about one in kSampleShare, at least kMinimumSample, in bands
// of consecutive rows spread over the whole height so that the Up, Average and Paeth filters see their
// real neighbours.
std::vector<int> SampleRows(int height) {
    constexpr int kSampleBand = 8;
    constexpr int kSampleShare = 64;
    constexpr int kMinimumSample = 64;
    const int wanted = std::max(kMinimumSample, height / kSampleShare);
    if (wanted >= height) return AllRows(height);
    const int bands = wanted / kSampleBand;
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(bands * kSampleBand));
    for (int band = 0; band < bands; ++band) {
        const int first = static_cast<int>(static_cast<long long>(band) * (height - kSampleBand) / (bands - 1));
        for (int i = 0; i < kSampleBand; ++i) rows.push_back(first + i);
    }
    return rows;
}

bool EncodePng(PngWriteState& state, const PixelImage& image, const std::vector<int>& rowIndices, bool withAlpha,
               int strategy) {
    if (setjmp(png_jmpbuf(state.png))) return false;
    png_set_IHDR(state.png, state.info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(rowIndices.size()), 8, withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (strategy != kLibraryStrategy) png_set_compression_strategy(state.png, strategy);
    // The rows are handed over where they lie in the pixel block: libpng copies each row before its
    // transforms run, which swap blue and red and drop the fourth byte when no alpha is written. That
    // spares a 3- or 4-byte copy of the whole image, whose fresh pages cost more than the filling.
    const std::size_t width = static_cast<std::size_t>(image.width);
    state.rows.assign(rowIndices.size(), nullptr);
    for (std::size_t i = 0; i < state.rows.size(); ++i)
        state.rows[i] = reinterpret_cast<png_bytep>(const_cast<Pixel*>(image.pixels) +
                                                    static_cast<std::size_t>(rowIndices[i]) * width);
    if (state.file)
        png_init_io(state.png, state.file);
    else
        png_set_write_fn(state.png, &state, CountBytes, FlushNothing);
    png_set_rows(state.png, state.info, state.rows.data());
    const int transforms = PNG_TRANSFORM_BGR | (withAlpha ? 0 : PNG_TRANSFORM_STRIP_FILLER_AFTER);
    png_write_png(state.png, state.info, transforms, nullptr);
    return true;
}

// One whole encode into the file or the memory of `state`, or into the byte counter when it has neither.
bool RunEncode(PngWriteState& state, const PixelImage& image, const std::vector<int>& rowIndices, bool withAlpha,
               int strategy) {
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpBack, IgnoreWarning);
    if (state.png) state.info = png_create_info_struct(state.png);
    const bool written = state.png && state.info && EncodePng(state, image, rowIndices, withAlpha, strategy);
    png_destroy_write_struct(state.png ? &state.png : nullptr, state.info ? &state.info : nullptr);
    return written;
}

std::size_t TrialSize(const PixelImage& image, const std::vector<int>& rowIndices, bool withAlpha, int strategy) {
    PngWriteState state;
    return RunEncode(state, image, rowIndices, withAlpha, strategy) ? state.bytesWritten : SIZE_MAX;
}

}  // namespace

int ChoosePngStrategy(const PixelImage& image, bool withAlpha) {
    const std::vector<int> sample = SampleRows(image.height);
    const std::size_t usual = TrialSize(image, sample, withAlpha, kLibraryStrategy);
    const std::size_t runs = TrialSize(image, sample, withAlpha, Z_RLE);
    if (usual == SIZE_MAX || runs == SIZE_MAX) return kLibraryStrategy;
    return runs * 10 <= usual * 11 ? Z_RLE : kLibraryStrategy;
}

namespace {

constexpr const char* kSavePngFailed = "Could not save PNG file";

// The layout follows the pixels, not hasAlpha: uniform alpha (all 0 from a JPEG, all 255) means there
// is nothing to keep.
bool WithAlpha(const PixelImage& image) { return HasVaryingAlpha(image.pixels, image.width, image.height); }

PngSliceOptions SliceOptionsFor(const PixelImage& image, int slices) {
    PngSliceOptions options;
    options.withAlpha = WithAlpha(image);
    const int strategy = ChoosePngStrategy(image, options.withAlpha);
    // libpng's own choice for filtered rows is Z_FILTERED.
    options.strategy = strategy == kLibraryStrategy ? Z_FILTERED : strategy;
    options.slices = slices;
    return options;
}

}  // namespace

const char* SavePng(const PixelImage& image, int /*level*/, const std::string& path) {
    return SavePngInSlices(image, path, UsableProcessors());
}

const char* SavePngInSlices(const PixelImage& image, const std::string& path, int slices) {
    if (image.IsNull() || !PixelSizeFits(image.width, image.height)) return kSavePngFailed;
    return WritePngInSlices(image, path, SliceOptionsFor(image, slices)) ? nullptr : kSavePngFailed;
}

const char* SavePngWithLibpng(const PixelImage& image, const std::string& path) {
    if (image.IsNull() || !PixelSizeFits(image.width, image.height)) return kSavePngFailed;
    const bool withAlpha = WithAlpha(image);
    const int strategy = ChoosePngStrategy(image, withAlpha);
    PngWriteState state;
    state.file = std::fopen(path.c_str(), "wb");
    if (!state.file) return kSavePngFailed;
    bool written = RunEncode(state, image, AllRows(image.height), withAlpha, strategy);
    if (std::fclose(state.file) != 0) written = false;
    return written ? nullptr : kSavePngFailed;
}

const char* EncodePng(const PixelImage& image, std::vector<std::uint8_t>& out, const std::atomic<bool>* stop) {
    out.clear();
    if (image.IsNull() || !PixelSizeFits(image.width, image.height)) return kSavePngFailed;
    // The bytes SavePng writes, so what is measured and kept here is what the viewer would save. The
    // stop is seen as the first slice streams out; the others finish in their threads.
    const PngSliceOptions options = SliceOptionsFor(image, UsableProcessors());
    const PngByteSink toMemory = [&out, stop](const std::uint8_t* data, std::size_t length) {
        if (stop && stop->load(std::memory_order_relaxed)) return false;
        try {
            out.insert(out.end(), data, data + length);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    };
    if (WritePngInSlices(image, toMemory, options)) return nullptr;
    out.clear();
    return kSavePngFailed;
}

}  // namespace brivel
