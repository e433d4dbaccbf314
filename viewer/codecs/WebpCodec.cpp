#include "WebpCodec.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

#include "RegularFile.h"
#include "WebpBlockDecode.h"

#include <sys/stat.h>

namespace brivel {
namespace {

struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};
using FileBlock = std::unique_ptr<std::uint8_t, FreeDeleter>;

// The whole file in one malloc block; null when it cannot be read completely.
FileBlock ReadWholeFile(const std::string& path, std::size_t& size) {
    std::FILE* file = OpenRegularFileStream(path);
    if (!file) return nullptr;
    FileBlock block;
    struct stat info {};
    if (::fstat(::fileno(file), &info) == 0 && info.st_size > 0) {
        size = static_cast<std::size_t>(info.st_size);
        block.reset(static_cast<std::uint8_t*>(std::malloc(size)));
        if (block && std::fread(block.get(), 1, size, file) != size) block.reset();
    }
    std::fclose(file);
    return block;
}

// The rectangle and disposal of a frame, kept from the iterator for the next frame's disposal.
struct FrameRect {
    int x = 0, y = 0, width = 0, height = 0;
    WebPMuxAnimDispose dispose = WEBP_MUX_DISPOSE_NONE;
};

// Fills a rectangle of the canvas, clipped to it. A background whose colour is white (whatever its
// alpha, including the common transparent white) fills opaque white.
void FillRect(PixelImage& canvas, const FrameRect& rect, std::uint32_t background) {
    if (rect.x < 0 || rect.y < 0 || rect.x >= canvas.width || rect.y >= canvas.height) return;
    const int width = std::min(rect.width, canvas.width - rect.x);
    const int height = std::min(rect.height, canvas.height - rect.y);
    if (width <= 0 || height <= 0) return;
    const Pixel value = (background & 0x00FFFFFFu) == 0x00FFFFFFu ? 0xFFFFFFFFu : background;
    for (int y = rect.y; y < rect.y + height; ++y) {
        Pixel* row = canvas.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.width) + rect.x;
        std::fill(row, row + width, value);
    }
}

// The state of an animated WebP file: the file block, its demuxer, the frame on the canvas and the
// one before it, and the last decoded frame. Handed to the caller as the source of an animation; a
// load without animation uses one only for the first frame.
class WebpAnimation final : public FrameAnimation {
public:
    WebpAnimation() {
        std::memset(&iterator_, 0, sizeof iterator_);
        WebPInitDecoderConfig(&config_);
    }
    ~WebpAnimation() override {
        FreeImage(canvas_);
        WebPFreeDecBuffer(&config_.output);
        if (iteratorHeld_) WebPDemuxReleaseIterator(&iterator_);
        WebPDemuxDelete(demuxer_);
    }
    WebpAnimation(const WebpAnimation&) = delete;
    WebpAnimation& operator=(const WebpAnimation&) = delete;

    [[nodiscard]] int FrameDelay(int index) const override {
        if (index < 0 || index >= frameCount_ || static_cast<std::size_t>(index) >= durations_.size()) return 100;
        const int duration = durations_[static_cast<std::size_t>(index)];
        return duration == 0 ? 100 : duration;
    }
    [[nodiscard]] int PlayCount() const override {
        const int loops = static_cast<int>(loopCount_);
        return loops <= 0 ? loops : loops + 1;
    }

    // Opens the file block (kept here) and composes frame 1 onto a new canvas. False on failure.
    bool Open(FileBlock data, std::size_t size) {
        data_ = std::move(data);
        size_ = size;
        if (!WebPGetInfo(data_.get(), size_, nullptr, nullptr)) return false;
        WebPData webpData{data_.get(), size_};
        demuxer_ = WebPDemux(&webpData);
        if (!demuxer_) return false;
        const int width = static_cast<int>(WebPDemuxGetI(demuxer_, WEBP_FF_CANVAS_WIDTH));
        const int height = static_cast<int>(WebPDemuxGetI(demuxer_, WEBP_FF_CANVAS_HEIGHT));
        previous_ = FrameRect{0, 0, width, height, WEBP_MUX_DISPOSE_BACKGROUND};
        if (!TakeFirstFrame()) return false;
        frameCount_ = iterator_.num_frames;
        loopCount_ = WebPDemuxGetI(demuxer_, WEBP_FF_LOOP_COUNT);
        background_ = WebPDemuxGetI(demuxer_, WEBP_FF_BACKGROUND_COLOR);

        canvas_ = AllocateImage(width, height);
        if (canvas_.IsNull()) return false;
        FillRect(canvas_, previous_, background_);
        if (!DecodeFrame()) return false;
        Compose();

        // The duration table: stepping stops early when the demuxer has fewer frames than it said.
        durations_.assign(1, static_cast<std::uint16_t>(iterator_.duration));
        int stepped = 1;
        while (stepped < frameCount_ && WebPDemuxNextFrame(&iterator_)) {
            durations_.push_back(static_cast<std::uint16_t>(iterator_.duration));
            ++stepped;
        }
        frameCount_ = stepped;
        return TakeFirstFrame();
    }

    [[nodiscard]] AnimationKind Kind() const override { return AnimationKind::Webp; }
    [[nodiscard]] int FrameCount() const override { return frameCount_; }
    [[nodiscard]] long long TotalDurationMs() const override { return TotalDuration(); }

    // The canvas is the caller's block while frames are composed on it.
    bool NextFrame(PixelImage& canvas, int& currentFrame) override {
        canvas_ = canvas;
        Advance(currentFrame);
        canvas_ = PixelImage{};
        return true;
    }

    // The next frame onto the canvas, wrapping after the last. A frame that cannot be decoded is
    // skipped: the canvas keeps what it shows.
    void Advance(int& currentFrame) {
        ++currentFrame;
        if (currentFrame >= frameCount_) {
            currentFrame = 0;
            if (!TakeFirstFrame()) return;
        } else if (!WebPDemuxNextFrame(&iterator_)) {
            if (!TakeFirstFrame()) return;
        }
        if (DecodeFrame()) Compose();
    }

    [[nodiscard]] int TotalDuration() const {
        int total = 0;
        for (int i = 0; i < frameCount_; ++i) total += durations_[static_cast<std::size_t>(i)];
        return total;
    }
    // Hands the canvas over; the animation no longer frees it.
    PixelImage TakeCanvas() {
        PixelImage canvas = canvas_;
        canvas_ = PixelImage{};
        return canvas;
    }

private:
    bool TakeFirstFrame() {
        if (iteratorHeld_) WebPDemuxReleaseIterator(&iterator_);
        iteratorHeld_ = WebPDemuxGetFrame(demuxer_, 1, &iterator_) != 0;
        return iteratorHeld_;
    }

    bool DecodeFrame() {
        WebPFreeDecBuffer(&config_.output);
        config_.output.colorspace = MODE_BGRA;
        return WebPDecode(iterator_.fragment.bytes, iterator_.fragment.size, &config_) == VP8_STATUS_OK;
    }

    // Disposal of what lies under the new frame, then a copy of its pixels whose alpha is not 0. There
    // is no blending: a partly transparent pixel replaces the canvas pixel.
    void Compose() {
        if (previous_.dispose == WEBP_MUX_DISPOSE_BACKGROUND)
            FillRect(canvas_, previous_, background_);
        else if (iterator_.blend_method == WEBP_MUX_NO_BLEND)
            FillRect(canvas_, FrameRect{iterator_.x_offset, iterator_.y_offset, iterator_.width, iterator_.height},
                     background_);

        const WebPRGBABuffer& frame = config_.output.u.RGBA;
        const int frameWidth = config_.output.width;
        const int frameHeight = config_.output.height;
        const int x0 = iterator_.x_offset;
        const int y0 = iterator_.y_offset;
        // The demuxer keeps frames inside the canvas; the clip makes that a checked fact here.
        const int width = std::min(frameWidth, canvas_.width - x0);
        const int height = std::min(frameHeight, canvas_.height - y0);
        for (int y = 0; y < height && x0 >= 0 && y0 >= 0; ++y) {
            const auto* in = reinterpret_cast<const Pixel*>(frame.rgba + static_cast<std::size_t>(y) * frame.stride);
            Pixel* out = canvas_.pixels + static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(canvas_.width) + x0;
            for (int x = 0; x < width; ++x) {
                Pixel p;
                std::memcpy(&p, in + x, sizeof p);
                if (p > 0x00FFFFFFu) out[x] = p;
            }
        }
        previous_ = FrameRect{iterator_.x_offset, iterator_.y_offset, iterator_.width, iterator_.height,
                              iterator_.dispose_method};
    }

    FileBlock data_;
    std::size_t size_ = 0;
    WebPDemuxer* demuxer_ = nullptr;
    WebPIterator iterator_;
    bool iteratorHeld_ = false;
    FrameRect previous_;
    WebPDecoderConfig config_;
    PixelImage canvas_;  // owned only between Open and TakeCanvas
    int frameCount_ = 0;
    std::uint32_t loopCount_ = 0;
    std::uint32_t background_ = 0;
    std::vector<std::uint16_t> durations_;
};

// A still file straight into a new pixel block.
PixelImage DecodeStill(const std::uint8_t* data, std::size_t size, WebPDecoderConfig& config) {
    int width = 0, height = 0;
    if (!WebPGetInfo(data, size, &width, &height)) return {};
    return DecodeWebpIntoBlock(data, size, config, width, height);
}

// Appends each chunk the encoder produces to the file; a short write fails the encoding.
int WriteChunk(const std::uint8_t* data, std::size_t size, const WebPPicture* picture) {
    if (size == 0) return 1;
    auto* file = static_cast<std::FILE*>(picture->custom_ptr);
    return std::fwrite(data, 1, size, file) == size ? 1 : 0;
}

int DiscardChunk(const std::uint8_t*, std::size_t, const WebPPicture*) { return 1; }

}  // namespace

DecodedImage LoadWebp(const std::string& path, bool animate) {
    DecodedImage decoded;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return decoded;
    std::size_t size = 0;
    FileBlock data = ReadWholeFile(path, size);
    if (!data) return decoded;
    if (WebPGetFeatures(data.get(), size, &config.input) != VP8_STATUS_OK) return decoded;
    DecodeFacts& facts = decoded.facts;
    facts.webpHasAlpha = config.input.has_alpha ? 1 : 0;
    facts.hasAlpha = facts.webpHasAlpha;
    facts.nativeDecode = 1;
    facts.webpLossless = config.input.format == 2 ? 1 : 0;

    if (!config.input.has_animation) {
        decoded.image = DecodeStill(data.get(), size, config);
        return decoded;
    }

    auto animation = std::make_unique<WebpAnimation>();
    if (!animation->Open(std::move(data), size)) return decoded;
    // The canvas, showing frame 0, is the caller's from here on; the animation only composes on it.
    decoded.image = animation->TakeCanvas();
    if (animate) decoded.animation = std::move(animation);
    return decoded;
}

PixelImage DecodeWebpStill(const std::uint8_t* data, std::size_t size, DecodeFacts& facts, bool& animated) {
    animated = false;
    WebPDecoderConfig config;
    if (!data || !WebPInitDecoderConfig(&config)) return {};
    if (WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK) return {};
    // An animation is decoded by LoadWebp when it is shown; nothing is recorded for it here. A still
    // file records what LoadWebp records, before the decode, so a failed decode leaves the same facts
    // behind.
    if (config.input.has_animation) {
        animated = true;
        return {};
    }
    facts.webpHasAlpha = config.input.has_alpha ? 1 : 0;
    facts.hasAlpha = facts.webpHasAlpha;
    facts.nativeDecode = 1;
    facts.webpLossless = config.input.format == 2 ? 1 : 0;
    return DecodeStill(data, size, config);
}

namespace {

// Frees a block handed to the encoder on every way out.
struct HandedPixels {
    Pixel* pixels = nullptr;
    ~HandedPixels() { FreePixels(pixels); }
    void Release() {
        FreePixels(pixels);
        pixels = nullptr;
    }
};

// Packs blue, green, red, X pixels into blue, green, red triples in place (each triple lands at or
// before its pixel, so a forward walk never overwrites what it has still to read) and gives the last
// quarter of the block back to the system. Returns the block, possibly moved.
std::uint8_t* PackToBgrInPlace(Pixel* pixels, std::size_t count) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(pixels);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* from = bytes + i * 4;
        std::uint8_t* to = bytes + i * 3;
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
    }
    return static_cast<std::uint8_t*>(ShrinkPixels(pixels, count * 3));
}

// The configuration and the imported picture behind every encode. Null on success; the caller frees
// the picture then. With `handed` set, the pixel block belongs to the encode: a lossy encode frees it
// as soon as the picture holds its own YUV copy, a lossless one encodes straight from it (its ARGB
// layout is the picture's), so the block and a full-size picture are never both held while the
// encoder works.
const char* PrepareWebpPicture(const PixelImage& image, int quality, bool withAlpha, WebPPicture& picture,
                               WebPConfig& config, HandedPixels* handed = nullptr) {
    if (!WebPPictureInit(&picture) || !WebPConfigInit(&config)) return "Init failed";
    if (quality == 100) {
        config.lossless = 1;
        config.alpha_compression = 1;
        config.alpha_quality = 100;
        picture.use_argb = 1;
    } else if (quality != 0) {
        config.quality = static_cast<float>(quality);
    }
    if (!WebPValidateConfig(&config)) return "Invalid config";
    if (image.IsNull() || !PixelSizeFits(image.width, image.height)) return "Could not encode";

    picture.width = image.width;
    picture.height = image.height;
    if (handed && picture.use_argb) {
        // The block is the picture: 32-bit pixels whose bytes are blue, green, red, alpha are exactly
        // libwebp's ARGB words. Without alpha the bytes mean nothing (0 after a JPEG) and become opaque,
        // as the import of BGRX would make them.
        if (!withAlpha) {
            const std::size_t count = image.PixelCount();
            for (std::size_t i = 0; i < count; ++i) handed->pixels[i] |= 0xFF000000u;
        }
        picture.argb = handed->pixels;
        picture.argb_stride = image.width;
    } else if (handed && !withAlpha) {
        // Lossy from a block of our own: three bytes per pixel are all the import reads, so the block
        // shrinks to them before the picture's planes are allocated beside it.
        std::uint8_t* bgr = PackToBgrInPlace(handed->pixels, image.PixelCount());
        handed->pixels = reinterpret_cast<Pixel*>(bgr);
        const bool imported = WebPPictureImportBGR(&picture, bgr, image.width * 3) != 0;
        handed->Release();
        if (!imported) {
            WebPPictureFree(&picture);
            return "Could not read RGB";
        }
    } else {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.pixels);
        if (!withAlpha) {
            // The alpha bytes mean nothing here (0 after a JPEG): import the colour only.
            if (!WebPPictureImportBGRX(&picture, bytes, image.width * 4)) {
                WebPPictureFree(&picture);
                return "Could not read RGB";
            }
        } else if (!WebPPictureImportBGRA(&picture, bytes, image.width * 4)) {
            WebPPictureFree(&picture);
            return "Could not read RGBA";
        }
        if (handed) handed->Release();  // the picture has its own copy now
    }
    return nullptr;
}

int AppendChunk(const std::uint8_t* data, std::size_t size, const WebPPicture* picture) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(picture->custom_ptr);
    try {
        out->insert(out->end(), data, data + size);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// Encodes into a file, or into nothing when `path` is null (the size trial).
const char* EncodeWebpFile(const PixelImage& image, int quality, bool withAlpha, const char* path,
                           HandedPixels* handed) {
    WebPPicture picture;
    WebPConfig config;
    if (const char* problem = PrepareWebpPicture(image, quality, withAlpha, picture, config, handed))
        return problem;

    std::FILE* file = nullptr;
    if (path) {
        file = std::fopen(path, "wb");
        if (!file) {
            WebPPictureFree(&picture);
            return "Could not write file";
        }
        picture.writer = WriteChunk;
        picture.custom_ptr = file;
    } else {
        picture.writer = DiscardChunk;
    }
    const int encoded = WebPEncode(&config, &picture);
    WebPPictureFree(&picture);  // leaves a handed block alone: the picture does not own it
    const bool closed = !file || std::fclose(file) == 0;
    if (!encoded) return "Could not encode";
    if (!closed) return "Could not write file";
    return nullptr;
}

}  // namespace

const char* SaveWebp(const PixelImage& image, int quality, bool withAlpha, const char* path) {
    return EncodeWebpFile(image, quality, withAlpha, path, nullptr);
}

const char* SaveWebpTakingPixels(PixelImage& image, int quality, bool withAlpha, const char* path) {
    HandedPixels handed{image.pixels};
    const PixelImage view = image;
    image = PixelImage{};
    return EncodeWebpFile(view, quality, withAlpha, path, &handed);
}

const char* EncodeWebp(const PixelImage& image, int quality, bool withAlpha, std::vector<std::uint8_t>& out,
                       const std::atomic<bool>* stop) {
    out.clear();
    WebPPicture picture;
    WebPConfig config;
    if (const char* problem = PrepareWebpPicture(image, quality, withAlpha, picture, config)) return problem;
    picture.writer = AppendChunk;
    picture.custom_ptr = &out;
    if (stop) {
        // libwebp asks the hook between its passes and gives up when it answers 0.
        picture.user_data = const_cast<std::atomic<bool>*>(stop);
        picture.progress_hook = [](int, const WebPPicture* running) {
            return static_cast<const std::atomic<bool>*>(running->user_data)->load() ? 0 : 1;
        };
    }
    const int encoded = WebPEncode(&config, &picture);
    WebPPictureFree(&picture);
    return encoded ? nullptr : "Could not encode";
}

}  // namespace brivel
