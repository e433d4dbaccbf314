#include "JpegCodec.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <turbojpeg.h>

#include "RegularFile.h"

namespace brivel {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back into
// LoadJpeg. Warnings and trace messages are dropped.
struct JumpingErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void JumpBack(j_common_ptr info) {
    auto* manager = reinterpret_cast<JumpingErrorManager*>(info->err);
    std::longjmp(manager->jump, 1);
}

void DiscardMessage(j_common_ptr, int) {}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The library's progress hook, with a note of whether it stopped the decode.
struct ScanLimit {
    jpeg_progress_mgr base;
    bool exceeded;
};

// Everything the decoder allocates, gathered so the jump back can release it. Kept outside the
// function whose frame setjmp saves, so no local changes between setjmp and longjmp.
struct JpegDecodeState {
    jpeg_decompress_struct info{};
    JumpingErrorManager errors{};
    ScanLimit progress{};
    std::FILE* file = nullptr;           // the source: a file, or
    const std::uint8_t* data = nullptr;  // the whole file in memory
    std::size_t size = 0;
    const std::atomic<bool>* cancel = nullptr;  // checked between batches of rows
    const RowsReady* rowsReady = nullptr;       // told between batches of rows
    DecodeFacts* facts = nullptr;               // where the side information goes
    Pixel* pixels = nullptr;
    bool created = false;
    bool headerRead = false;
    bool complete = false;
    int width = 0;
    int height = 0;
};

// Called by the library as it reads the input; ends a progressive file with too many scans the way
// a fatal error does.
void LimitScans(j_common_ptr common) {
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->is_decompressor && info->input_scan_number > kMaxJpegScans) {
        reinterpret_cast<ScanLimit*>(common->progress)->exceeded = true;
        common->err->error_exit(common);
    }
}

// Decodes into state.pixels; returns false after a fatal library error. libjpeg-turbo writes the
// rows straight into the pixel block in blue, green, red, X order (grey is expanded; CMYK and YCCK
// cannot be converted and end in a fatal error). The X byte is then set to 0, as images without
// transparency carry it, while each batch of rows is still in cache.
bool RunDecode(JpegDecodeState& state) {
    state.info.err = jpeg_std_error(&state.errors.base);
    state.errors.base.error_exit = JumpBack;
    state.errors.base.emit_message = DiscardMessage;
    if (setjmp(state.errors.jump)) return false;

    jpeg_create_decompress(&state.info);
    state.created = true;
    state.progress.base.progress_monitor = LimitScans;
    state.info.progress = &state.progress.base;
    if (state.file)
        jpeg_stdio_src(&state.info, state.file);
    else
        jpeg_mem_src(&state.info, state.data, static_cast<unsigned long>(state.size));
    jpeg_read_header(&state.info, TRUE);
    state.headerRead = true;

    DecodeFacts& facts = *state.facts;
    facts.jpegColourSpace = state.info.jpeg_color_space;
    facts.jpegProgressive = state.info.progressive_mode ? 1 : 0;
    facts.nativeDecode = 1;

    state.info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&state.info);
    const int width = static_cast<int>(state.info.output_width);
    const int height = static_cast<int>(state.info.output_height);
    if (state.info.output_components != 4) return false;
    state.pixels = AllocatePixels(width, height);
    if (!state.pixels) return false;

    constexpr int kBatch = 16;
    // Often enough that the top of a large image is on screen soon, seldom enough to cost nothing.
    constexpr int kRowsBetweenReports = 256;
    int nextReport = kRowsBetweenReports;
    JSAMPROW rows[kBatch];
    while (state.info.output_scanline < state.info.output_height) {
        if (state.cancel && state.cancel->load(std::memory_order_relaxed)) return false;
        const int first = static_cast<int>(state.info.output_scanline);
        const int count = std::min(kBatch, height - first);
        for (int i = 0; i < count; ++i)
            rows[i] = reinterpret_cast<JSAMPROW>(state.pixels + static_cast<std::size_t>(first + i) *
                                                                    static_cast<std::size_t>(width));
        const int read = static_cast<int>(jpeg_read_scanlines(&state.info, rows, static_cast<JDIMENSION>(count)));
        if (read <= 0) return false;
        Pixel* batch = state.pixels + static_cast<std::size_t>(first) * static_cast<std::size_t>(width);
        const std::size_t batchPixels = static_cast<std::size_t>(read) * static_cast<std::size_t>(width);
        for (std::size_t i = 0; i < batchPixels; ++i) batch[i] &= 0x00FFFFFFu;
        const int done = first + read;
        if (state.rowsReady && done >= nextReport && done < height) {
            (*state.rowsReady)(PixelImage{state.pixels, width, height}, done);
            nextReport = done + kRowsBetweenReports;
        }
    }
    state.width = width;
    state.height = height;
    state.complete = true;
    jpeg_finish_decompress(&state.info);
    return true;
}

}  // namespace

namespace {

PixelImage FinishDecode(JpegDecodeState& state, JpegRefusal& why) {
    why = JpegRefusal::None;
    RunDecode(state);
    const J_COLOR_SPACE colourSpace = state.info.jpeg_color_space;
    if (state.created) jpeg_destroy_decompress(&state.info);
    // A fatal error after the last row (in jpeg_finish_decompress, say) still leaves a whole image.
    if (!state.complete) {
        FreePixels(state.pixels);
        const bool fourChannels = colourSpace == JCS_CMYK || colourSpace == JCS_YCCK;
        const bool colourOnly = state.headerRead && fourChannels && !state.progress.exceeded;
        why = colourOnly ? JpegRefusal::ColourSpace : JpegRefusal::Damaged;
        return {};
    }
    return PixelImage{state.pixels, state.width, state.height};
}

}  // namespace

DecodedImage LoadJpeg(const std::string& path, JpegRefusal* refusal, const RowsReady* rowsReady) {
    JpegRefusal ignored;
    JpegRefusal& why = refusal ? *refusal : ignored;
    DecodedImage decoded;
    JpegDecodeState state;
    state.file = OpenRegularFileStream(path);
    if (!state.file) {
        why = JpegRefusal::Unreadable;
        return decoded;
    }
    state.facts = &decoded.facts;
    state.rowsReady = rowsReady;
    decoded.image = FinishDecode(state, why);
    std::fclose(state.file);
    return decoded;
}

PixelImage DecodeJpeg(const std::uint8_t* data, std::size_t size, DecodeFacts& facts,
                      const std::atomic<bool>* cancel) {
    if (!data || size == 0) return {};
    JpegDecodeState state;
    state.data = data;
    state.size = size;
    state.facts = &facts;
    state.cancel = cancel;
    JpegRefusal ignored;
    return FinishDecode(state, ignored);
}

const char* EncodeJpeg(const PixelImage& image, int quality, std::vector<std::uint8_t>& out) {
    static constexpr const char* kFailed = "Could not save JPG file";
    out.clear();
    if (image.IsNull() || !PixelSizeFits(image.width, image.height)) return kFailed;
    tjhandle compressor = tjInitCompress();
    if (!compressor) return kFailed;
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    const int status = tjCompress2(compressor, reinterpret_cast<const unsigned char*>(image.pixels), image.width,
                                   0, image.height, TJPF_BGRA, &jpeg, &jpegSize, TJSAMP_444, quality,
                                   TJFLAG_FASTDCT);
    const char* result = kFailed;
    if (status == 0) {
        try {
            out.assign(jpeg, jpeg + jpegSize);
            result = nullptr;
        } catch (const std::bad_alloc&) {
            out.clear();
        }
    }
    tjFree(jpeg);
    tjDestroy(compressor);
    return result;
}

const char* SaveJpeg(const PixelImage& image, int quality, const std::string& path) {
    static constexpr const char* kFailed = "Could not save JPG file";
    std::vector<std::uint8_t> jpeg;
    if (EncodeJpeg(image, quality, jpeg)) return kFailed;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (file && std::fwrite(jpeg.data(), 1, jpeg.size(), file.get()) == jpeg.size() &&
        std::fclose(file.release()) == 0)
        return nullptr;
    return kFailed;
}

}  // namespace brivel
