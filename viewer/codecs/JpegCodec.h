#pragma once
// JPEG through libjpeg-turbo: the libjpeg interface for reading, TurboJPEG for writing.
#include <string>

#include "PixelImage.h"

namespace brivel {

// Decodes a JPEG file into blue, green, red with alpha 0 (hasAlpha is not touched). Records
// jpegColourSpace, jpegProgressive and nativeDecode. CMYK and YCCK files, and any file the library
// rejects, give null.
[[nodiscard]] PixelImage LoadJpeg(const std::string& path);

// Writes the image as a 4:4:4 JPEG at `quality` (1..100) with the fast DCT; the alpha bytes are
// ignored. Null on success, else "Could not save JPG file".
[[nodiscard]] const char* SaveJpeg(const PixelImage& image, int quality, const std::string& path);

}  // namespace brivel
