/*
 * Turns one image file into a PNG thumbnail whose longer side is limited. The input is checked,
 * decoded in a worker, resampled if the decoded size differs from the target, then encoded. A
 * failed step returns at once with a message, and the output is written only when the whole PNG is
 * in memory.
 */
#include "Thumbnail.h"

#include "AtomicReplace.h"
#include "PngCodec.h"
#include "RegularFile.h"
#include "RemoteDecode.h"
#include "Resample.h"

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

}  // namespace

void ThumbnailSize(int width, int height, int longest, int& thumbnailWidth, int& thumbnailHeight) {
    thumbnailWidth = width;
    thumbnailHeight = height;
    if (longest < 1) longest = 1;
    // An image already within the limit keeps its size; nothing is enlarged.
    if (width <= longest && height <= longest) return;
    if (width >= height) {
        thumbnailWidth = longest;
        // For 4000x3000 and a limit of 160 this gives 160x120. The product is formed in double, so
        // it cannot overflow int.
        thumbnailHeight = static_cast<int>(std::lround(static_cast<double>(height) * longest / width));
    } else {
        thumbnailHeight = longest;
        thumbnailWidth = static_cast<int>(std::lround(static_cast<double>(width) * longest / height));
    }
    // Rounding can reach 0 for very long shapes: 5000x10 at 100 gives a height of 0.2, which is
    // raised to 1.
    if (thumbnailWidth < 1) thumbnailWidth = 1;
    if (thumbnailHeight < 1) thumbnailHeight = 1;
}

ThumbnailResult WriteThumbnail(const std::string& input, const std::string& output, int longest) {
    if (input.empty()) return {false, "no file named"};
    if (longest < 1) return Failed(input, "the thumbnail size must be at least 1");
    const int fd = OpenRegularFile(input);
    if (fd < 0) return Failed(input, errno == EINVAL ? "not a regular file" : std::strerror(errno));
    ::close(fd);
    struct stat info {};
    if (stat(input.c_str(), &info) != 0) return Failed(input, "the file cannot be read");
    if (info.st_size == 0) return Failed(input, "the file is empty");

    // The one decode, scaled where the codec offers it, in a decode worker.
    PixelBuffer owner;
    int fullWidth = 0, fullHeight = 0;
    PixelImage image = DecodeThumbnailSourceInWorker(input, longest, fullWidth, fullHeight);
    owner.reset(image.pixels);
    if (image.IsNull()) return Failed(input, "not an image Brivel can read");

    int width = 0, height = 0;
    // The target comes from the full dimensions, not the decoded ones, which a scaled decode may
    // already have reduced.
    ThumbnailSize(fullWidth, fullHeight, longest, width, height);
    if (width != image.width || height != image.height) {
        image = ResampleImage(image.pixels, image.width, image.height, width, height);
        // The owner holds the decoded pixels until the resampling has read them, and only then
        // takes the new buffer.
        owner.reset(image.pixels);
        if (image.IsNull()) return Failed(input, "not enough memory to make the thumbnail");
    }

    std::vector<std::uint8_t> png;
    if (const char* problem = EncodePng(image, png)) return Failed(output, problem);
    // Cleared so that an error left by an earlier call is not reported; EIO stands in when the
    // write fails without setting errno.
    errno = 0;
    if (!WriteFileAtomically(output, png.data(), png.size(), ".thumbnail"))
        return Failed(output, std::strerror(errno ? errno : EIO));
    return {true, {}};
}

}  // namespace brivel
