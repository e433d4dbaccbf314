#include "Thumbnail.h"

#include "AtomicReplace.h"
#include "FileBytes.h"
#include "ImageLoader.h"
#include "PngCodec.h"
#include "RegularFile.h"
#include "Resample.h"
#include "ScaledDecode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace brivel {
namespace {

ThumbnailResult Failed(const std::string& path, const std::string& why) {
    return {false, path + ": " + why};
}

bool IsJpeg(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool IsWebp(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
           std::memcmp(bytes.data() + 8, "WEBP", 4) == 0;
}

// The one decode: scaled where the codec offers it, else the full loader (plug-ins, FreeImage and the
// system decoder included). The result is owned by the caller; the file's own size goes to
// `fullWidth` and `fullHeight`, which decide the thumbnail's size.
PixelImage DecodeForThumbnail(const std::string& path, const std::vector<std::uint8_t>& bytes, int longest,
                              int& fullWidth, int& fullHeight) {
    PixelImage image;
    if (IsJpeg(bytes)) {
        image = DecodeJpegScaled(bytes.data(), bytes.size(), longest, &fullWidth, &fullHeight);
    } else if (IsWebp(bytes) && WebpCanvasSize(bytes.data(), bytes.size(), fullWidth, fullHeight)) {
        int width = 0, height = 0;
        ThumbnailSize(fullWidth, fullHeight, longest, width, height);
        image = DecodeWebpScaled(bytes.data(), bytes.size(), width, height);
    }
    // CMYK JPEGs and animated WebPs, among others, take the long way.
    if (image.IsNull()) {
        image = LoadImageFile(path).TakeImage();
        fullWidth = image.width;
        fullHeight = image.height;
    }
    return image;
}

}  // namespace

void ThumbnailSize(int width, int height, int longest, int& thumbnailWidth, int& thumbnailHeight) {
    thumbnailWidth = width;
    thumbnailHeight = height;
    if (longest < 1) longest = 1;
    if (width <= longest && height <= longest) return;
    if (width >= height) {
        thumbnailWidth = longest;
        thumbnailHeight = static_cast<int>(std::lround(static_cast<double>(height) * longest / width));
    } else {
        thumbnailHeight = longest;
        thumbnailWidth = static_cast<int>(std::lround(static_cast<double>(width) * longest / height));
    }
    if (thumbnailWidth < 1) thumbnailWidth = 1;
    if (thumbnailHeight < 1) thumbnailHeight = 1;
}

ThumbnailResult WriteThumbnail(const std::string& input, const std::string& output, int longest) {
    if (input.empty()) return {false, "no file named"};
    if (longest < 1) return Failed(input, "the thumbnail size must be at least 1");
    const int fd = OpenRegularFile(input);
    if (fd < 0) return Failed(input, errno == EINVAL ? "not a regular file" : std::strerror(errno));
    ::close(fd);
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(input, bytes)) return Failed(input, "the file cannot be read");
    if (bytes.empty()) return Failed(input, "the file is empty");

    PixelBuffer owner;
    int fullWidth = 0, fullHeight = 0;
    PixelImage image = DecodeForThumbnail(input, bytes, longest, fullWidth, fullHeight);
    owner.reset(image.pixels);
    if (image.IsNull()) return Failed(input, "not an image Brivel can read");

    int width = 0, height = 0;
    ThumbnailSize(fullWidth, fullHeight, longest, width, height);
    if (width != image.width || height != image.height) {
        image = ResampleImage(image.pixels, image.width, image.height, width, height);
        owner.reset(image.pixels);
        if (image.IsNull()) return Failed(input, "not enough memory to make the thumbnail");
    }

    std::vector<std::uint8_t> png;
    if (const char* problem = EncodePng(image, png)) return Failed(output, problem);
    errno = 0;
    if (!WriteFileAtomically(output, png.data(), png.size(), ".thumbnail"))
        return Failed(output, std::strerror(errno ? errno : EIO));
    return {true, {}};
}

}  // namespace brivel
