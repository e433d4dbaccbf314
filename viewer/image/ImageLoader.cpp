/*
 * Chooses a decoder by the detected content type or by the extension, and returns what it decodes.
 * A negative type code goes to the content dispatcher, except the LuraWave one, which goes by
 * extension like the remaining usable codes. LoadImageFile stops there. LoadViewFile also works
 * with the shared viewer state: while an animation is present it only asks for a frame, and
 * otherwise it decodes, draws the requested lines and calls the metadata hook.
 */
#include "ImageLoader.h"

#include "FileType.h"
#include "ImageHelpers.h"
#include "JpegCodec.h"
#include "LuraWave.h"
#include "PngCodec.h"
#include "Video.h"
#include "ViewerState.h"
#include "WebpCodec.h"

namespace brivel {
namespace {

// How the two dispatchers differ: the view compares extensions exactly (only the lower-case spellings
// match) and sets up animations; LoadImageFile ignores case and never animates.
struct DispatchMode {
    bool exactCase = false;
    bool animate = false;
};

// The decoder of content recognised under another extension (a negative file type code). Null
// when the content has no decoder of its own here or that decoder fails.
PixelImage DecodeByContent(int code, const std::string& path, const std::string& extension, DispatchMode mode) {
    // The labels are negated constants, so a positive code would end in the default and give a
    // null image.
    switch (code) {
        case -kTypeWebp:
            return LoadWebp(path, mode.animate);
        case -kTypeJpeg:
            return LoadJpeg(path);
        case -kTypePng:
            return LoadPng(path);
        case -kTypeVideo: {
            const bool avif = mode.exactCase ? extension == ".avif" : ToLowerAscii(extension) == ".avif";
            (void)avif;
            return OpenOrNextVideoFrame(path, mode.animate);
        }
        default:
            return {};
    }
}

// The decoder named by the extension. `known` is cleared when no built-in decoder claims it.
PixelImage DecodeByExtension(const std::string& path, const std::string& extension, DispatchMode mode) {
    // In exact mode ".JPG" stays as it is, matches no branch below and gives a null image;
    // otherwise it becomes ".jpg" and is decoded.
    const std::string key = mode.exactCase ? extension : ToLowerAscii(extension);
    if (key == ".webp") return LoadWebp(path, mode.animate);
    if (key == ".jpg" || key == ".jpeg") return LoadJpeg(path);
    if (key == ".png") return LoadPng(path);
    if (key == ".lwf") return ReadLuraWave(path);
    if (key == ".mp4" || key == ".webm") return OpenOrNextVideoFrame(path, mode.animate);
    return {};
}

}  // namespace

PixelImage LoadImageFile(const std::string& path) {
    const int code = DetectFileType(path);
    if (code == kTypeUnreadable || code == kTypeEmpty) return {};
    const std::string extension = ExtensionOf(path);
    const DispatchMode mode{false, false};
    // DecodeByContent has no LuraWave case, so such content must go by its extension.
    if (code < 0 && code != -kTypeLuraWave) return DecodeByContent(code, path, extension, mode);
    if (extension.empty()) return {};
    return DecodeByExtension(path, extension, mode);
}

ViewLoadResult LoadViewFile(const std::string& path, const ViewLoadHooks& hooks) {
    ViewerState& viewer = TheViewerState();
    ViewLoadResult result;
    // This path returns before type detection, so code and fileSize keep their initial values, and
    // neither the line drawing nor the metadata hook runs.
    if (viewer.animationPresent) {
        if (viewer.videoAnimation())
            result.image = OpenOrNextVideoFrame(path, true);
        else if (viewer.webpAnimation())
            result.image = LoadWebp(path, true);
        result.isCanvas = !result.image.IsNull();
        if (result.isCanvas && viewer.frameCount > 8 && hooks.progressLine) hooks.progressLine(result.image);
        return result;
    }

    std::int64_t size = 0;
    result.code = DetectFileType(path, &size);
    result.fileSize = size;
    if (result.code != kTypeUnreadable && result.code != kTypeEmpty) {
        const std::string extension = ExtensionOf(path);
        const DispatchMode mode{true, true};
        if (result.code < 0 && result.code != -kTypeLuraWave)
            result.image = DecodeByContent(result.code, path, extension, mode);
        else if (!extension.empty())
            result.image = DecodeByExtension(path, extension, mode);
    }
    // Checked after decoding, because a decoder may have started an animation. Equal pointers mean
    // the pixels are the viewer's canvas, which ClearAnimation frees, so the block has no separate
    // owner.
    result.isCanvas = !result.image.IsNull() && viewer.animationPresent && result.image.pixels == viewer.canvas.pixels;

    if (!result.image.IsNull() && hooks.drawLines && hooks.drawLines->Count() >= 4 && hooks.drawLine) {
        const PtrVector& numbers = *hooks.drawLines;
        // Each step advances by one pair, so a line starts where the last one ended: six numbers
        // give two lines, from items 0-3 and 2-5. With five, the last is ignored.
        for (std::size_t i = 0; i + 3 < numbers.Count(); i += 2)
            hooks.drawLine(result.image, static_cast<int>(numbers[i]), static_cast<int>(numbers[i + 1]),
                           static_cast<int>(numbers[i + 2]), static_cast<int>(numbers[i + 3]));
    }
    // The numbers serve one loaded image, even when there were too few to draw. After a failed
    // load they stay for the next call.
    if (!result.image.IsNull() && hooks.drawLines) hooks.drawLines->Free();
    // Runs even when nothing was decoded; the flag is true for JPEG content under its own or
    // another extension.
    if (hooks.metadata) hooks.metadata(path, result.code == kTypeJpeg || result.code == -kTypeJpeg);
    return result;
}

}  // namespace brivel
