#pragma once
// JPEG through libjpeg-turbo: the libjpeg interface for reading, TurboJPEG for writing.
#include <string>

#include "PixelImage.h"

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

// Decodes a JPEG file into blue, green, red with alpha 0 (hasAlpha is not touched). Records
// jpegColourSpace, jpegProgressive and nativeDecode. CMYK and YCCK files, and any file the library
// rejects, give null, and `refusal` (when given) says why.
[[nodiscard]] PixelImage LoadJpeg(const std::string& path, JpegRefusal* refusal = nullptr);

// Writes the image as a 4:4:4 JPEG at `quality` (1..100) with the fast DCT; the alpha bytes are
// ignored. Null on success, else "Could not save JPG file".
[[nodiscard]] const char* SaveJpeg(const PixelImage& image, int quality, const std::string& path);

}  // namespace brivel
