/*
 * Turns a file into a small picture by checking its leading bytes and letting the codec shrink
 * while it decodes. The thumbnail path tries the JPEG or WebP scaler on the bytes in memory and
 * falls back to the full loader on a null result, so an unscaled picture can come back. The
 * preview path has no such fallback: a file that fails one of its checks yields a null image.
 */
#include "ThumbnailDecode.h"

#include "FileBytes.h"
#include "FileType.h"
#include "ImageLoader.h"
#include "ScaledDecode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace brivel {
namespace {

bool IsJpeg(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool IsWebp(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
           std::memcmp(bytes.data() + 8, "WEBP", 4) == 0;
}

// The size the WebP scaler is asked for: the longer side `longest`, the other in proportion.
void ScaledSize(int width, int height, int longest, int& scaledWidth, int& scaledHeight) {
    scaledWidth = width;
    scaledHeight = height;
    if (width <= longest && height <= longest) return;
    if (width >= height) {
        scaledWidth = longest;
        // Rounded to nearest: 4000 x 3000 with `longest` 256 gives 256 x 192.
        scaledHeight = static_cast<int>(std::lround(static_cast<double>(height) * longest / width));
    } else {
        scaledHeight = longest;
        scaledWidth = static_cast<int>(std::lround(static_cast<double>(width) * longest / height));
    }
    // A very thin picture can round to nothing: 10000 x 10 at 256 gives 0.256, hence 0, which is
    // raised to 1.
    if (scaledWidth < 1) scaledWidth = 1;
    if (scaledHeight < 1) scaledHeight = 1;
}

}  // namespace

PixelImage DecodeForThumbnailHere(const std::string& path, int longest, int& fullWidth, int& fullHeight) {
    if (longest < 1) longest = 1;
    std::vector<std::uint8_t> bytes;
    PixelImage image;
    if (ReadFileBytes(path, bytes)) {
        if (IsJpeg(bytes)) {
            image = DecodeJpegScaled(bytes.data(), bytes.size(), longest, &fullWidth, &fullHeight);
        } else if (IsWebp(bytes) && WebpCanvasSize(bytes.data(), bytes.size(), fullWidth, fullHeight)) {
            int width = 0, height = 0;
            ScaledSize(fullWidth, fullHeight, longest, width, height);
            image = DecodeWebpScaled(bytes.data(), bytes.size(), width, height);
        }
    }
    // CMYK JPEGs and animated WebPs, among others, take the long way.
    if (image.IsNull()) {
        // This picture is not scaled, so its own dimensions replace whatever a failed scaled
        // attempt left in the outputs.
        image = LoadImageFileHere(path).TakeImage();
        fullWidth = image.width;
        fullHeight = image.height;
    }
    return image;
}

PixelImage DecodeJpegPreviewHere(const std::string& path, int longest, long long minimumPixels, int& fullWidth,
                                 int& fullHeight) {
    // The type from the file's first bytes, before the whole of a file of another kind is read.
    const int code = DetectFileType(path);
    if (longest < 1 || (code != kTypeJpeg && code != -kTypeJpeg)) return {};
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(path, bytes) || !IsJpeg(bytes)) return {};
    int width = 0, height = 0;
    if (!JpegCanvasSize(bytes.data(), bytes.size(), width, height)) return {};
    // The product is taken in 64 bits so that a huge canvas cannot overflow an int. With `longest`
    // 1000, a longer side of 2000 passes and 1999 is refused.
    if (static_cast<long long>(width) * height < minimumPixels || std::max(width, height) < 2LL * longest) return {};
    PixelImage preview = DecodeJpegScaled(bytes.data(), bytes.size(), longest, &fullWidth, &fullHeight);
    if (!preview.IsNull() && (fullWidth != width || fullHeight != height)) FreeImage(preview);
    return preview;
}

}  // namespace brivel
