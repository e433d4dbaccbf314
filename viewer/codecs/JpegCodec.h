#pragma once
// JPEG through libjpeg-turbo: the libjpeg interface for reading, TurboJPEG for writing.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DecodedImage.h"
#include "PixelImage.h"
#include "RowsReady.h"

namespace brivel {

// Why LoadJpeg gave nothing.
enum class JpegRefusal {
    None,         // it did not refuse
    Unreadable,   // not a regular file, or it cannot be opened
    ColourSpace,  // CMYK or YCCK, which the library cannot turn into RGB (other decoders can)
    Damaged,      // a structural error, too many progressive scans, or no memory: no other decoder
                  // built on the same library will do better
};

// A progressive file is refused after this many scans. Each scan passes over the whole coefficient
// buffer, so a small hostile file with tens of thousands of scans can keep the decoder busy for
// minutes; real encoders write about ten.
inline constexpr int kMaxJpegScans = 500;

// Decodes a JPEG file into blue, green, red with alpha 0 (hasAlpha is not written). Records
// jpegColourSpace, jpegProgressive and nativeDecode. CMYK and YCCK files, and any file the library
// rejects, give null, and `refusal` (when given) says why. `rowsReady`, when given, hears every few
// hundred rows how many are final.
[[nodiscard]] DecodedImage LoadJpeg(const std::string& path, JpegRefusal* refusal = nullptr,
                                    const RowsReady* rowsReady = nullptr);

// The same decoding of a whole file already in memory, with the side information written to `facts`. When
// `cancel` becomes true the decode stops between rows and gives null.
[[nodiscard]] PixelImage DecodeJpeg(const std::uint8_t* data, std::size_t size, DecodeFacts& facts,
                                    const std::atomic<bool>* cancel = nullptr);

// Writes the image as a 4:4:4 JPEG at `quality` (1..100) with the fast DCT; the alpha bytes are
// ignored. Null on success, else "Could not save JPG file".
[[nodiscard]] const char* SaveJpeg(const PixelImage& image, int quality, const std::string& path);

// The same JPEG into memory (`out` holds the file's bytes). Null on success, else SaveJpeg's message.
[[nodiscard]] const char* EncodeJpeg(const PixelImage& image, int quality, std::vector<std::uint8_t>& out);

}  // namespace brivel
