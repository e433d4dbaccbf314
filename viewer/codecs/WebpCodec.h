#pragma once
// WebP through libwebp: still and animated files in, lossy and lossless files out.
//
// An animated file is never decoded in advance. Its file block, the demuxer and the frame iterator
// stay open in the animation source handed to the caller; each next-frame request decodes one frame
// and composes it onto the one canvas.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DecodedImage.h"
#include "PixelImage.h"

namespace brivel {

// Loads a WebP file. An animated file gives its first composed frame as a new block, and with
// `animate` also the animation source that composes the later frames onto that block. Records
// hasAlpha, nativeDecode, webpHasAlpha and webpLossless. Null on any failure.
[[nodiscard]] DecodedImage LoadWebp(const std::string& path, bool animate);

// Encodes the image: quality 100 is lossless, 0 the encoder's default (75), 1..99 lossy; other
// values give "Invalid config". The alpha bytes are encoded only when `withAlpha` is set. With a null
// path nothing is written. Returns null on success, else one of "Init failed",
// "Invalid config", "Could not read RGB", "Could not read RGBA", "Could not write file",
// "Could not encode". The caller deletes a partly written file after a failure.
[[nodiscard]] const char* SaveWebp(const PixelImage& image, int quality, bool withAlpha, const char* path);

// The same encode into memory. `out` receives the file's bytes; null on success, else
// one of SaveWebp's messages. When `stop` is given and becomes true, the encode gives up early with
// "Could not encode".
[[nodiscard]] const char* EncodeWebp(const PixelImage& image, int quality, bool withAlpha,
                                     std::vector<std::uint8_t>& out, const std::atomic<bool>* stop = nullptr);

// As SaveWebp, for a caller that has no further use for the pixels: the block is taken (the image is
// null afterwards) and freed here as soon as the encoder no longer needs it. A lossy encode frees it
// once the picture holds its YUV copy; a lossless one encodes from the block itself, which it may
// change. Either way the block and a full-size copy are not both held while the encoder works, which
// about halves the peak memory of converting a large photo. The bytes written are the same.
[[nodiscard]] const char* SaveWebpTakingPixels(PixelImage& image, int quality, bool withAlpha,
                                               const char* path);

// A still file already in memory, decoded as LoadWebp decodes it, with the side information written
// to `facts`. An animated file is not decoded: `animated` is set and the result is null.
[[nodiscard]] PixelImage DecodeWebpStill(const std::uint8_t* data, std::size_t size, DecodeFacts& facts,
                                         bool& animated);

}  // namespace brivel
