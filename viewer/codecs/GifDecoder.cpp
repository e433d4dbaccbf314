#include "GifDecoder.h"

#include <algorithm>
#include <cstring>
#include "FileBytes.h"
#include <iterator>
#include <mutex>

namespace brivel {
namespace {

constexpr int kMaxCodes = 4096;
constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kLabelPlainText = 0x01;
constexpr std::uint8_t kLabelGraphicControl = 0xF9;
constexpr std::uint8_t kLabelComment = 0xFE;
constexpr std::uint8_t kLabelApplication = 0xFF;

// Palette entries past the end of a colour table: opaque black, so that a stray index gives a fixed,
// visible colour rather than whatever a previous table left there.
constexpr Pixel kMissingEntry = 0xFF000000u;

void BuildPalette(const std::uint8_t* table, int size, Pixel* palette) {
    for (int i = 0; i < 256; ++i) {
        if (i < size) {
            const std::uint8_t* rgb = table + i * 3;
            palette[i] = 0xFF000000u | (Pixel{rgb[0]} << 16) | (Pixel{rgb[1]} << 8) | rgb[2];
        } else {
            palette[i] = kMissingEntry;
        }
    }
}

// The LZW code table. Every string except the single bytes is a stretch of the output the image has
// already produced (an entry is always "previous string + one byte", and that byte is the next one
// written), so an entry is just an offset and a length into the index block, and emitting it is one
// copy within that block.
struct CodeEntry {
    std::uint32_t offset;
    std::uint32_t length;  // 0: no string
};

}  // namespace

GifDecoder::GifDecoder() = default;
GifDecoder::~GifDecoder() { Close(); }

std::uint8_t GifDecoder::ReadByte() {
    if (AtEnd()) return 0;
    return data_[static_cast<std::size_t>(position_++)];
}

int GifDecoder::ReadWord() {
    const int low = ReadByte();
    return low | (ReadByte() << 8);
}

bool GifDecoder::ReadBytes(std::uint8_t* out, std::size_t count) {
    if (position_ < 0 || position_ > static_cast<long long>(data_.size()) ||
        data_.size() - static_cast<std::size_t>(position_) < count) {
        std::memset(out, 0, count);
        return false;
    }
    std::memcpy(out, data_.data() + position_, count);
    position_ += static_cast<long long>(count);
    return true;
}

void GifDecoder::SkipSubBlocks() {
    for (;;) {
        if (AtEnd()) return;
        const int size = ReadByte();
        if (size == 0) return;
        position_ += size;
    }
}

void GifDecoder::ResetFileState() {
    Close();
    frameCount_ = 0;
    delays_.clear();
    loopCount_ = 1;
    comment_.clear();
    control_ = GifControl{};
}

bool GifDecoder::Open(const std::string& path) {
    ResetFileState();
    if (!ReadFileBytes(path, data_)) {
        data_.clear();
        return false;
    }
    position_ = 0;
    return ReadHeader();
}

bool GifDecoder::OpenMemory(const std::uint8_t* data, std::size_t size) {
    ResetFileState();
    data_.assign(data, data + size);
    position_ = 0;
    return ReadHeader();
}

bool GifDecoder::ReadHeader() {
    std::uint8_t signature[3];
    ReadBytes(signature, 3);
    std::uint8_t version[3];
    ReadBytes(version, 3);
    if (std::memcmp(signature, "GIF", 3) != 0 ||
        (std::memcmp(version, "89a", 3) != 0 && std::memcmp(version, "87a", 3) != 0)) {
        Close();
        return false;
    }
    std::memcpy(version_, version, 3);
    version_[3] = 0;
    screenWidth_ = ReadWord();
    screenHeight_ = ReadWord();
    if (AtEnd()) return false;
    const int packed = ReadByte();
    hasGlobalTable_ = (packed & 0x80) != 0;
    colourResolution_ = ((packed >> 4) & 7) + 1;
    globalSorted_ = false;
    globalTableSize_ = 0;
    if (hasGlobalTable_) {
        globalSorted_ = (packed & 0x08) != 0;
        globalTableSize_ = 1 << ((packed & 7) + 1);
    }
    backgroundIndex_ = ReadByte();
    aspectRatio_ = ReadByte();
    if (AtEnd()) return false;
    std::memset(globalTable_, 0, sizeof globalTable_);
    if (hasGlobalTable_) ReadBytes(globalTable_, static_cast<std::size_t>(globalTableSize_) * 3);
    BuildPalette(globalTable_, globalTableSize_, globalPalette_);
    firstBlock_ = position_;
    if (frameCount_ == 0) frameCount_ = CountFrames();
    if (frameCount_ == 0) return false;
    open_ = true;
    return true;
}

int GifDecoder::CountFrames() {
    const long long saved = position_;
    int count = 0;
    bool failed = false;
    while (!AtEnd() && !failed) {
        const std::uint8_t block = ReadByte();
        if (block == kTrailer) break;
        if (block == 0x00) continue;
        if (block == kExtensionIntroducer) {
            const std::uint8_t label = ReadByte();
            if (label == kLabelPlainText) {
                SkipSubBlocks();
            } else if (label == kLabelGraphicControl) {
                for (;;) {
                    if (AtEnd()) break;
                    const int size = ReadByte();
                    if (size == 0) break;
                    if (size == 4) {
                        ReadByte();  // packed fields: only the delay matters here
                        int delay = ReadWord();
                        ReadByte();  // transparent index
                        // Browsers play 0 and 1 as 100 ms; files rely on it.
                        if (delay < 2) delay = 10;
                        delays_.push_back(delay * 10);
                    } else {
                        position_ += size;
                    }
                }
            } else if (label == kLabelComment) {
                const int size = ReadByte();
                if (size != 0) {
                    std::uint8_t text[255];
                    ReadBytes(text, static_cast<std::size_t>(size));
                    comment_.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
                }
            } else if (label == kLabelApplication) {
                const int blockSize = ReadByte();
                if (blockSize != 0) {
                    position_ += blockSize;  // the identifier is not examined
                    const int subSize = ReadByte();
                    if (blockSize == 11 && subSize == 3) {
                        const int id = ReadByte();
                        const int value = ReadWord();
                        if (id == 1) loopCount_ = value == 0 ? 0 : value + 1;
                    } else {
                        position_ += subSize;
                    }
                }
                SkipSubBlocks();
            } else {
                failed = true;
            }
        } else if (block == kImageSeparator) {
            ++count;
            position_ += 8;
            const int packed = ReadByte();
            if (packed & 0x80) position_ += 3LL << ((packed & 7) + 1);
            if (AtEnd()) {
                failed = true;
                break;
            }
            ReadByte();  // LZW minimum code size
            SkipSubBlocks();
        } else {
            position_ += block;
        }
    }
    position_ = saved;
    return failed ? 0 : count;
}

bool GifDecoder::ReadNextFrame() {
    frame_.indices.clear();
    frame_.left = frame_.top = frame_.width = frame_.height = 0;
    frame_.hasLocalTable = frame_.interlaced = frame_.sorted = false;
    frame_.localTableSize = 0;
    frame_.control = GifControl{};
    if (!open_) return false;

    // A file whose blocks lead from the first block to the trailer without an image (counting saw one
    // that reading does not) would wrap for ever; a second wrap within one read ends it.
    int wraps = 0;
    for (;;) {
        if (AtEnd()) return false;
        const std::uint8_t block = ReadByte();
        if (block == 0x00) continue;
        if (block == kExtensionIntroducer) {
            const std::uint8_t label = ReadByte();
            if (label == kLabelPlainText || label == kLabelComment || label == kLabelApplication) {
                SkipSubBlocks();
            } else if (label == kLabelGraphicControl) {
                for (;;) {
                    if (AtEnd()) break;
                    const int size = ReadByte();
                    if (size == 0) break;
                    if (size == 4) {
                        const int packed = ReadByte();
                        control_.present = true;
                        control_.disposal = (packed >> 2) & 7;
                        control_.userInput = (packed & 2) != 0;
                        control_.transparency = (packed & 1) != 0;
                        control_.delay = ReadWord();
                        control_.transparentIndex = ReadByte();
                    } else {
                        position_ += size;
                    }
                }
            } else {
                return false;
            }
        } else if (block == kImageSeparator) {
            frame_.left = ReadWord();
            frame_.top = ReadWord();
            frame_.width = ReadWord();
            frame_.height = ReadWord();
            const int packed = ReadByte();
            frame_.hasLocalTable = (packed & 0x80) != 0;
            frame_.interlaced = (packed & 0x40) != 0;
            frame_.sorted = (packed & 0x20) != 0;
            frame_.localTableSize = 1 << ((packed & 7) + 1);
            std::memset(frame_.localTable, 0, sizeof frame_.localTable);
            if (frame_.hasLocalTable) ReadBytes(frame_.localTable, static_cast<std::size_t>(frame_.localTableSize) * 3);
            if (AtEnd()) return false;
            if (!DecodeImageData()) {
                frame_.indices.clear();
                return false;
            }
            frame_.control = control_;
            // An extension applies to the next image only; its transparency stays for later ones.
            control_.present = false;
            return true;
        } else if (block == kTrailer) {
            if (++wraps > 1) return false;
            position_ = firstBlock_;
        } else if (block == 0x41 || block == 0xA0 || block == 0xFF) {
            position_ += block;
        } else {
            return false;
        }
    }
}

bool GifDecoder::DecodeImageData() {
    const std::size_t total = static_cast<std::size_t>(frame_.width) * static_cast<std::size_t>(frame_.height);
    // A frame too large for any canvas can never be drawn; refusing it keeps hostile sizes from
    // claiming gigabytes.
    if (total > kMaxPixelBytes / 4) return false;
    // The block grows with the output, so a few bytes of data cannot claim a large block; when the
    // data ends, a frame that can be drawn is completed to its full size with 0 for unreached bytes.
    std::vector<std::uint8_t>& indices = frame_.indices;
    std::uint8_t* out = nullptr;
    auto reserve = [&](std::size_t needed) {
        if (needed <= indices.size()) return true;
        std::size_t grown = std::max<std::size_t>({needed, indices.size() * 2, std::size_t{1} << 16});
        try {
            indices.resize(std::min(grown, total));
        } catch (const std::bad_alloc&) {
            return false;
        }
        out = indices.data();
        return true;
    };
    auto finish = [&]() {
        const bool drawable = frame_.left + frame_.width <= screenWidth_ && frame_.top + frame_.height <= screenHeight_;
        if (drawable && !reserve(total)) return false;
        return true;
    };

    const int minimumCodeSize = ReadByte();
    if (minimumCodeSize > 11) return false;
    const int clear = 1 << minimumCodeSize;
    const int end = clear + 1;
    int nextCode = clear + 2;
    int codeSize = minimumCodeSize + 1;

    // Single-byte strings live in their own little array; the index block holds the rest.
    std::uint8_t singles[kMaxCodes];
    CodeEntry table[kMaxCodes];
    for (int i = 0; i < kMaxCodes; ++i) {
        singles[i] = static_cast<std::uint8_t>(i);
        table[i] = CodeEntry{0, 0};
    }
    auto hasString = [&](int code) { return code < clear || table[code].length != 0; };

    // Bit buffer: refilled one sub-block at a time when 4 bytes or fewer remain, bits taken from the
    // least significant end. Four spare zero bytes let a code be read as one 32-bit load.
    std::uint8_t buffer[4 + 255 + 4] = {};
    int bufferLength = 0;
    int bytePosition = 0;
    int bitPosition = 0;
    bool lastBlockSeen = false;

    // Next code, or -1 when the data ran out (success) or -2 when the file ended mid-image (failure).
    auto nextInput = [&]() -> int {
        while (!lastBlockSeen && bufferLength - bytePosition <= 4) {
            const int remaining = bufferLength - bytePosition;
            std::memmove(buffer, buffer + bytePosition, static_cast<std::size_t>(remaining));
            bufferLength = remaining;
            bytePosition = 0;
            const int size = AtEnd() ? 0 : ReadByte();
            if (size == 0) {
                lastBlockSeen = true;
            } else {
                ReadBytes(buffer + bufferLength, static_cast<std::size_t>(size));
                bufferLength += size;
                if (AtEnd()) return -2;
            }
            std::memset(buffer + bufferLength, 0, 4);
        }
        const int available = (bufferLength - bytePosition) * 8 - bitPosition;
        if (available < codeSize) return -1;
        std::uint32_t word;
        std::memcpy(&word, buffer + bytePosition, 4);
        const int code = static_cast<int>((word >> bitPosition) & ((1u << codeSize) - 1));
        bitPosition += codeSize;
        bytePosition += bitPosition >> 3;
        bitPosition &= 7;
        return code;
    };

    std::size_t written = 0;
    int previous = -1;
    std::uint32_t previousOffset = 0;  // where the previous code's string was written
    std::uint32_t previousLength = 0;
    bool first = true;
    for (;;) {
        int code = nextInput();
        if (code == -2) return false;
        if (code == -1) return finish();  // a short image keeps what was decoded
        if (first) {
            if (code == clear) {
                code = nextInput();
                if (code == -2) return false;
                if (code == -1) return finish();
            }
            if (code >= clear) return false;
            if (written >= total || !reserve(written + 1)) return false;
            out[written] = singles[code];
            previous = code;
            previousOffset = static_cast<std::uint32_t>(written);
            previousLength = 1;
            ++written;
            first = false;
            continue;
        }
        if (code == clear) {
            for (int i = clear; i < nextCode; ++i) table[i].length = 0;
            nextCode = clear + 2;
            codeSize = minimumCodeSize + 1;
            first = true;
            continue;
        }
        if (code == end) return finish();

        std::uint32_t length;
        if (hasString(code)) {
            length = code < clear ? 1 : table[code].length;
            if (written + length > total || !reserve(written + length)) return false;
            if (code < clear) {
                out[written] = singles[code];
            } else {
                // Source and destination may not overlap: the source ends before `written`.
                std::memcpy(out + written, out + table[code].offset, length);
            }
        } else {
            if (previous < 0 || !hasString(previous)) return false;
            length = previousLength + 1;
            if (written + length > total || !reserve(written + length)) return false;
            std::memcpy(out + written, out + previousOffset, previousLength);
            out[written + previousLength] = out[previousOffset];
        }
        // The new entry is the previous string followed by the first byte of this one, which sits
        // right after the previous string in the output.
        if (nextCode < kMaxCodes) {
            table[nextCode] = CodeEntry{previousOffset, previousLength + 1};
            ++nextCode;
        }
        previous = code;
        previousOffset = static_cast<std::uint32_t>(written);
        previousLength = length;
        written += length;
        if (nextCode == (1 << codeSize) && codeSize < 12) ++codeSize;
    }
}

void GifDecoder::Rewind() {
    if (!open_) return;
    frame_.indices.clear();
    position_ = 0;
    // Each play starts as the first did: transparency left over from the last frame must not leak
    // into frame 1.
    control_ = GifControl{};
    open_ = ReadHeader();
}

void GifDecoder::Close() {
    frame_.indices.clear();
    frame_.indices.shrink_to_fit();
    data_.clear();
    data_.shrink_to_fit();
    open_ = false;
}

Pixel GifDecoder::BackgroundPixel() const {
    if (!hasGlobalTable_) return 0;
    return globalPalette_[backgroundIndex_] | 0xFF000000u;
}

bool GifDecoder::DrawFrame(Pixel* canvas) const {
    const GifFrame& f = frame_;
    if (f.indices.empty()) return false;
    if (f.left + f.width > screenWidth_ || f.top + f.height > screenHeight_) return false;
    Pixel localPalette[256];
    const Pixel* palette;
    if (f.hasLocalTable) {
        BuildPalette(f.localTable, f.localTableSize, localPalette);
        palette = localPalette;
    } else if (hasGlobalTable_) {
        palette = globalPalette_;
    } else {
        return false;
    }
    const bool transparency = f.control.transparency;
    const int transparent = f.control.transparentIndex;

    // Interlaced images store rows in four passes: every 8th row from 0, every 8th from 4, every 4th
    // from 2, every 2nd from 1.
    static constexpr int kPassStart[4] = {0, 4, 2, 1};
    static constexpr int kPassStep[4] = {8, 8, 4, 2};
    int pass = 0;
    int row = 0;
    for (int decoded = 0; decoded < f.height; ++decoded) {
        int target = decoded;
        if (f.interlaced) {
            while (pass < 4 && kPassStart[pass] + row * kPassStep[pass] >= f.height) {
                ++pass;
                row = 0;
            }
            if (pass >= 4) break;
            target = kPassStart[pass] + row * kPassStep[pass];
            ++row;
        }
        const std::uint8_t* source = f.indices.data() + static_cast<std::size_t>(decoded) * f.width;
        Pixel* destination = canvas + static_cast<std::size_t>(f.top + target) * screenWidth_ + f.left;
        if (transparency) {
            for (int x = 0; x < f.width; ++x) {
                const int index = source[x];
                // The transparent index only clears alpha: the colour underneath stays.
                destination[x] = index == transparent ? destination[x] & 0x00FFFFFFu : palette[index];
            }
        } else {
            for (int x = 0; x < f.width; ++x) destination[x] = palette[source[x]];
        }
    }
    return true;
}

int GifDecoder::FrameDelay(int index) const {
    if (index < 0 || index >= static_cast<int>(delays_.size())) return 100;
    return delays_[static_cast<std::size_t>(index)];
}

namespace {

void FillPixels(Pixel* pixels, std::size_t count, Pixel value) { std::fill_n(pixels, count, value); }

// Fills a rectangle with the background colour, keeping each pixel's alpha.
void FillColourKeepAlpha(PixelImage& canvas, int left, int top, int width, int height, Pixel colour) {
    const int right = std::min(canvas.width, left + width);
    const int bottom = std::min(canvas.height, top + height);
    for (int y = std::max(0, top); y < bottom; ++y) {
        Pixel* row = canvas.pixels + static_cast<std::size_t>(y) * canvas.width;
        for (int x = std::max(0, left); x < right; ++x) row[x] = (row[x] & 0xFF000000u) | (colour & 0x00FFFFFFu);
    }
}

// What GIF disposal needs remembered between frames.
struct GifDisposalMemory {
    int method = 0;                           // disposal method of the previous frame
    int x = 0, y = 0, width = 0, height = 0;  // its rectangle, for method 2
};

// A running GIF animation: the decoder positioned at the next frame, and what the previous frame's
// disposal asks for (its rectangle, or the canvas as it was before it for "restore to previous").
class GifAnimation final : public FrameAnimation {
public:
    explicit GifAnimation(std::unique_ptr<GifDecoder> decoder) : decoder_(std::move(decoder)) {}
    ~GifAnimation() override { FreeImage(savedCanvas_); }
    GifAnimation(const GifAnimation&) = delete;
    GifAnimation& operator=(const GifAnimation&) = delete;

    [[nodiscard]] AnimationKind Kind() const override { return AnimationKind::Gif; }
    [[nodiscard]] int FrameCount() const override { return decoder_->FrameCount(); }
    [[nodiscard]] int FrameDelay(int index) const override { return decoder_->FrameDelay(index); }
    [[nodiscard]] int PlayCount() const override { return decoder_->PlayCount(); }

    // Composes the next frame onto the canvas. A frame that cannot be read leaves the canvas as it is.
    bool NextFrame(PixelImage& canvas, int& currentFrame) override {
        const std::size_t canvasPixels = canvas.PixelCount();
        const int frameCount = decoder_->FrameCount();
        int current = currentFrame + 1;
        if (current >= frameCount) {
            current = 0;
            disposal_.method = 0;
            decoder_->Rewind();
        }
        currentFrame = current;

        if (decoder_->ReadNextFrame()) {
            const GifFrame& frame = decoder_->Frame();
            const Pixel background = decoder_->BackgroundPixel();
            if (current == 0) {
                FillPixels(canvas.pixels, canvasPixels, background);
            } else if (disposal_.method == 2) {
                if (disposal_.width == canvas.width && disposal_.height == canvas.height) {
                    FillPixels(canvas.pixels, canvasPixels, background);
                } else {
                    FillColourKeepAlpha(canvas, disposal_.x, disposal_.y, disposal_.width, disposal_.height,
                                        background);
                }
            } else if (disposal_.method == 3 && !savedCanvas_.IsNull()) {
                std::memcpy(canvas.pixels, savedCanvas_.pixels, canvasPixels * 4);
            }
            RememberDisposal(frame, canvas);
            decoder_->DrawFrame(canvas.pixels);
        }
        if (currentFrame == frameCount - 1) decoder_->Rewind();
        return true;
    }

private:
    void RememberDisposal(const GifFrame& frame, const PixelImage& canvas) {
        if (!frame.control.present) {
            disposal_.method = 0;
            return;
        }
        disposal_.method = frame.control.disposal;
        if (frame.control.disposal == 2) {
            disposal_.x = frame.left;
            disposal_.y = frame.top;
            disposal_.width = frame.width;
            disposal_.height = frame.height;
        } else if (frame.control.disposal == 3) {
            if (savedCanvas_.IsNull()) savedCanvas_ = AllocateImage(canvas.width, canvas.height);
            if (!savedCanvas_.IsNull())
                std::memcpy(savedCanvas_.pixels, canvas.pixels, canvas.PixelCount() * 4);
        }
    }

    std::unique_ptr<GifDecoder> decoder_;
    GifDisposalMemory disposal_;
    PixelImage savedCanvas_;  // the canvas before a frame with disposal "restore to previous"
};

}  // namespace

DecodedImage LoadGif(const std::string& path, bool animate) {
    DecodedImage decoded;
    DecodeFacts& facts = decoded.facts;
    auto decoder = std::make_unique<GifDecoder>();
    if (!decoder->Open(path)) return decoded;
    std::memcpy(facts.gifVersion, decoder->Version(), 4);
    facts.gifColourResolution = decoder->ColourResolution();
    facts.nativeDecode = 1;

    if (decoder->FrameCount() > 1 && animate) {
        PixelImage canvas = AllocateImage(decoder->ScreenWidth(), decoder->ScreenHeight());
        if (canvas.IsNull()) return decoded;
        auto animation = std::make_unique<GifAnimation>(std::move(decoder));
        int frame = -1;
        (void)animation->NextFrame(canvas, frame);
        facts.hasAlpha = 0;  // transparent pixels show what the canvas holds under them
        decoded.image = canvas;
        decoded.frame = frame;
        decoded.animation = std::move(animation);
        return decoded;
    }

    if (!decoder->ReadNextFrame()) return decoded;
    PixelImage image = AllocateImage(decoder->ScreenWidth(), decoder->ScreenHeight());
    if (image.IsNull()) return decoded;
    const GifFrame& frame = decoder->Frame();
    if (frame.control.transparency) {
        FillPixels(image.pixels, image.PixelCount(), 0x00FFFFFFu);
        decoder->DrawFrame(image.pixels);
    } else if (frame.width < image.width || frame.height < image.height) {
        FillPixels(image.pixels, image.PixelCount(), decoder->BackgroundPixel() | 0xFF000000u);
        decoder->DrawFrame(image.pixels);
    } else if (!decoder->DrawFrame(image.pixels)) {
        // A screen-sized frame that is not drawn (misplaced, or without any palette) must not leave
        // the block uninitialised.
        FillPixels(image.pixels, image.PixelCount(), decoder->BackgroundPixel() | 0xFF000000u);
    }
    facts.hasAlpha = frame.control.transparency ? 1 : 0;
    decoded.image = image;
    return decoded;
}

}  // namespace brivel
