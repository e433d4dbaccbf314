#pragma once
// The one decode of a file for its thumbnail: scaled while decoding where the codec offers it (JPEG's
// DCT scaling, WebP's scaler), else the full loader. Run by the decode worker.
#include "PixelImage.h"

#include <string>

namespace brivel {

// A new block owned by the caller, at most about `longest` pixels on its longer side when scaled;
// null when nothing reads the file. The file's own size goes to `fullWidth` and `fullHeight`.
[[nodiscard]] PixelImage DecodeForThumbnailHere(const std::string& path, int longest, int& fullWidth,
                                                int& fullHeight);

// A picture of a large JPEG for the moments before its full decode is in: scaled while decoding so
// that its longer side is at least `longest`. Null unless the file is a JPEG of at least
// `minimumPixels` whose longer side is at least twice `longest` (else the full decode is soon enough).
// The file's own size goes to `fullWidth` and `fullHeight`.
[[nodiscard]] PixelImage DecodeJpegPreviewHere(const std::string& path, int longest, long long minimumPixels,
                                               int& fullWidth, int& fullHeight);

}  // namespace brivel
