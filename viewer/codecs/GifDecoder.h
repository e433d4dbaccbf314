#pragma once
// GIF 87a/89a decoding: the file is read into memory once, frames are decoded one at a time on
// demand, and the decoder either hands back the first frame as a still image or drives an animation
// on a canvas its caller keeps.
#include "DecodedImage.h"
#include "PixelImage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brivel {

// The graphic control extension read last.
struct GifControl {
    bool present = false;      // an extension applies to the next image (cleared once it was used)
    int disposal = 0;          // 0-7: what happens to the frame's area before the next frame
    bool userInput = false;
    bool transparency = false;
    int delay = 0;             // hundredths of a second, as stored
    int transparentIndex = 0;
};

// The frame read last: its rectangle, its own palette and its decoded index block.
struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    bool hasLocalTable = false;
    bool interlaced = false;
    bool sorted = false;
    int localTableSize = 0;
    std::uint8_t localTable[256 * 3] = {};
    // One palette index per pixel, rows in decoding order (interlaced rows are placed when drawing).
    // Bytes the image data does not reach stay 0.
    std::vector<std::uint8_t> indices;
    GifControl control;  // the control state that applied to this frame
};

class GifDecoder final {
public:
    GifDecoder();
    ~GifDecoder();
    GifDecoder(const GifDecoder&) = delete;
    GifDecoder& operator=(const GifDecoder&) = delete;

    // Reads the file and its header, and counts the frames at the first opening. False on failure.
    [[nodiscard]] bool Open(const std::string& path);
    // The same on bytes already in memory (copied).
    [[nodiscard]] bool OpenMemory(const std::uint8_t* data, std::size_t size);
    // Decodes the next image of the file into Frame(); past the last frame comes frame 1 again.
    [[nodiscard]] bool ReadNextFrame();
    // Back to frame 1 (the frame count and delays are kept).
    void Rewind();
    void Close();

    [[nodiscard]] bool IsOpen() const { return open_; }
    [[nodiscard]] const GifFrame& Frame() const { return frame_; }
    [[nodiscard]] int FrameCount() const { return frameCount_; }
    [[nodiscard]] int ScreenWidth() const { return screenWidth_; }
    [[nodiscard]] int ScreenHeight() const { return screenHeight_; }
    [[nodiscard]] const char* Version() const { return version_; }
    [[nodiscard]] int ColourResolution() const { return colourResolution_; }
    [[nodiscard]] bool HasGlobalTable() const { return hasGlobalTable_; }
    [[nodiscard]] int LoopCount() const { return loopCount_; }
    [[nodiscard]] const std::string& Comment() const { return comment_; }
    [[nodiscard]] const std::vector<int>& Delays() const { return delays_; }
    // The background as a pixel: the global table's entry with alpha 255, or 0 (transparent black)
    // without a global table.
    [[nodiscard]] Pixel BackgroundPixel() const;

    // Draws Frame() onto a canvas of the screen size. Frames that do not lie within the screen, or
    // that have no palette at all, are not drawn; the result says whether it was drawn.
    bool DrawFrame(Pixel* canvas) const;

    // The delay of frame `index` in milliseconds (100 outside the list), and the loop count
    // (0 = forever).
    [[nodiscard]] int FrameDelay(int index) const;
    [[nodiscard]] int PlayCount() const { return loopCount_; }

private:
    void ResetFileState();
    bool ReadHeader();
    int CountFrames();
    bool DecodeImageData();

    std::uint8_t ReadByte();
    int ReadWord();
    bool ReadBytes(std::uint8_t* out, std::size_t count);
    void SkipSubBlocks();
    [[nodiscard]] bool AtEnd() const { return position_ < 0 || position_ >= static_cast<long long>(data_.size()); }

    std::vector<std::uint8_t> data_;
    long long position_ = 0;
    bool open_ = false;
    char version_[4] = {};
    int screenWidth_ = 0, screenHeight_ = 0;
    bool hasGlobalTable_ = false;
    int colourResolution_ = 0;
    bool globalSorted_ = false;
    int globalTableSize_ = 0;
    int backgroundIndex_ = 0;
    int aspectRatio_ = 0;
    std::uint8_t globalTable_[256 * 3] = {};
    Pixel globalPalette_[256] = {};
    long long firstBlock_ = 0;
    int frameCount_ = 0;
    std::vector<int> delays_;
    int loopCount_ = 1;
    std::string comment_;
    GifControl control_;
    GifFrame frame_;
};

// Loads a GIF: frame 1 as a new block of the screen size. With `animate` and more than one frame the
// block is the canvas of an animation, whose source comes with it and composes the later frames onto
// it. Records the version, the colour resolution, nativeDecode and hasAlpha. Null on failure.
[[nodiscard]] DecodedImage LoadGif(const std::string& path, bool animate);

}  // namespace brivel
