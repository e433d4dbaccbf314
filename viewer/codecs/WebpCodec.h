#pragma once
// WebP through libwebp: still and animated files in, lossy and lossless files out.
//
// An animated file is never decoded in advance. Its file block, the demuxer and the frame iterator
// stay open in the animation source installed in TheViewerState(); each next-frame request decodes one
// frame and composes it onto the one canvas.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PixelImage.h"
#include "ViewerState.h"

namespace brivel {

// Loads a WebP file. While a WebP animation runs (webpAnimation set) the path is ignored and the next
// frame is composed onto the canvas, which is returned (owned by the animation, not the caller).
// For an animated file with `animate` set, the animation is set up and the canvas returned; without
// it the first composed frame is returned as a new block owned by the caller. Writes hasAlpha,
// nativeDecode, webpHasAlpha and webpLossless. Null on any failure.
[[nodiscard]] PixelImage LoadWebp(const std::string& path, bool animate);

// Encodes the image: quality 100 is lossless, 0 the encoder's default (75), 1..99 lossy; other
// values give "Invalid config". The alpha bytes are encoded only when TheViewerState().hasAlpha is
// set. With a null path nothing is written. Returns null on success, else one of "Init failed",
// "Invalid config", "Could not read RGB", "Could not read RGBA", "Could not write file",
// "Could not encode". The caller deletes a partly written file after a failure.
[[nodiscard]] const char* SaveWebp(const PixelImage& image, int quality, const char* path);

// The same encode into memory, with the alpha bytes encoded only when `withAlpha` is set (no global
// state is read, so any thread may call it). `out` receives the file's bytes; null on success, else
// one of SaveWebp's messages. When `stop` is given and becomes true, the encode gives up early with
// "Could not encode".
[[nodiscard]] const char* EncodeWebp(const PixelImage& image, int quality, bool withAlpha,
                                     std::vector<std::uint8_t>& out, const std::atomic<bool>* stop = nullptr);

// As SaveWebp, for a caller that has no further use for the pixels: the block is taken (the image is
// null afterwards) and freed here as soon as the encoder no longer needs it. A lossy encode frees it
// once the picture holds its YUV copy; a lossless one encodes from the block itself, which it may
// change. Either way the block and a full-size copy are not both held while the encoder works, which
// about halves the peak memory of converting a large photo. The bytes written are the same.
[[nodiscard]] const char* SaveWebpTakingPixels(PixelImage& image, int quality, const char* path);

// The sum of the frame durations (milliseconds) of the animated WebP loaded last; 0 after a still one.
[[nodiscard]] int WebpTotalDuration();

// A still file already in memory, decoded as LoadWebp decodes it, with the side information written
// to `facts` instead of the viewer's record; no animation state is read or written, so it may run on
// any thread. An animated file is not decoded: `animated` is set and the result is null.
[[nodiscard]] PixelImage DecodeWebpStill(const std::uint8_t* data, std::size_t size, DecodeFacts& facts,
                                         bool& animated);

}  // namespace brivel
