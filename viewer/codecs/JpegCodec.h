#pragma once
// JPEG through libjpeg-turbo: the libjpeg interface for reading, TurboJPEG for writing.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PixelImage.h"
#include "ViewerState.h"

namespace brivel {

// Decodes a JPEG file into blue, green, red with alpha 0 (hasAlpha is not touched). Records
// jpegColourSpace, jpegProgressive and nativeDecode. CMYK and YCCK files, and any file the library
// rejects, give null.
[[nodiscard]] PixelImage LoadJpeg(const std::string& path);

// The same decoding of a whole file already in memory, with the side information written to `facts`
// instead of the viewer's record (so it may run on any thread). When `cancel` becomes true the decode
// stops between rows and gives null.
[[nodiscard]] PixelImage DecodeJpeg(const std::uint8_t* data, std::size_t size, DecodeFacts& facts,
                                    const std::atomic<bool>* cancel = nullptr);

// Writes the image as a 4:4:4 JPEG at `quality` (1..100) with the fast DCT; the alpha bytes are
// ignored. Null on success, else "Could not save JPG file".
[[nodiscard]] const char* SaveJpeg(const PixelImage& image, int quality, const std::string& path);

// The same JPEG into memory (`out` holds the file's bytes). Null on success, else SaveJpeg's message.
[[nodiscard]] const char* EncodeJpeg(const PixelImage& image, int quality, std::vector<std::uint8_t>& out);

}  // namespace brivel
