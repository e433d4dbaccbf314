#pragma once
// The window-less thumbnail: one image file in, a small PNG out, for file managers (through the
// desktop's thumbnailer entry) and scripts. JPEG and WebP files are decoded straight to about the
// size needed; every other format is decoded in full by the usual loader and then made smaller.
#include <string>

namespace brivel {

// The thumbnail's size for a width x height image: when the longer side exceeds `longest` it becomes
// `longest` and the other side keeps the ratio (rounded to nearest, at least 1); a smaller image
// keeps its size. `longest` is at least 1.
void ThumbnailSize(int width, int height, int longest, int& thumbnailWidth, int& thumbnailHeight);

struct ThumbnailResult {
    bool written = false;
    std::string reason;  // one line, "path: why", when nothing was written
};

// Decodes `input` once and writes a PNG at ThumbnailSize to `output`, replacing a file there (file
// managers hand over a fresh name of their own). The PNG appears only complete; a failure leaves no
// new file and an old one as it was.
[[nodiscard]] ThumbnailResult WriteThumbnail(const std::string& input, const std::string& output,
                                             int longest);

}  // namespace brivel
