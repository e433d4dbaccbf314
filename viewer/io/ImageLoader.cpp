#include "ImageLoader.h"

#include "AvifDecoder.h"
#include "BgraCodec.h"
#include "FileType.h"
#include "FormatFilters.h"
#include "FreeImageBridge.h"
#include "GifDecoder.h"
#include "IcoCodec.h"
#include "ImageHelpers.h"
#include "JpegCodec.h"
#include "LuraWave.h"
#include "Plugins.h"
#include "PngCodec.h"
#include "QImagePixels.h"
#include "QoiCodec.h"
#include "SvgCodec.h"
#include "SystemDecoder.h"
#include "Video.h"
#include "ViewerState.h"
#include "WebpCodec.h"

#include <new>
#include <stdexcept>

namespace brivel {
namespace {

// How the two dispatchers differ: the view compares extensions exactly (only the lower-case spellings
// match) and sets up animations; LoadImageFile ignores case and never animates.
struct DispatchMode {
    bool exactCase = false;
    bool animate = false;
};

std::string ExtensionKey(const std::string& extension, DispatchMode mode) {
    return mode.exactCase ? extension : ToLowerAscii(extension);
}

// An image plug-in's reading of the path, for extensions that also have a built-in route (the
// plug-in table is filled while the filters are built).
PixelImage LoadWithPluginFirst(const std::string& path) {
    (void)TheFormatFilters();
    return LoadWithPlugin(path);
}

// The decoder of content recognised under another extension (a negative file type code). -10 is not
// one of them: LuraWave content goes by its extension.
PixelImage DecodeByContent(int code, const std::string& path, const std::string& extension, DispatchMode mode,
                           JpegRefusal& jpegRefusal) {
    switch (code) {
        case -kTypeWebp:
            return LoadWebp(path, mode.animate);
        case -kTypeJpeg:
            return LoadJpeg(path, &jpegRefusal);
        case -kTypeGif:
            return LoadGif(path, mode.animate);
        case -kTypePng:
            return LoadPng(path);
        case -kTypeBmp:
            return LoadWithFreeImage(path, kFreeImageBmp);
        case -kTypeQoi:
            return LoadQoi(path);
        case -kTypeVideo: {
            // "ftyp" content: a still image (AVIF, HEIC, a camera's CR3) when a plug-in reads its
            // extension, then AVIF through avifdec when it is named so, else (or when those give
            // nothing) a video.
            const std::string key = ExtensionKey(extension, mode);
            if (key != ".mp4" && key != ".webm") {
                PixelImage image = LoadWithPluginFirst(path);
                if (!image.IsNull()) return image;
            }
            if (key == ".avif") {
                PixelImage image = LoadAvif(path);
                if (!image.IsNull()) return image;
            }
            return OpenOrNextVideoFrame(path, mode.animate);
        }
        default:
            return {};
    }
}

// The decoder named by the extension; an extension without a built-in decoder goes to the plug-ins.
PixelImage DecodeByExtension(const std::string& path, const std::string& extension, DispatchMode mode,
                             JpegRefusal& jpegRefusal) {
    const std::string key = ExtensionKey(extension, mode);
    if (key == ".bgra") return LoadBgra(path);
    if (key == ".webp") return LoadWebp(path, mode.animate);
    if (key == ".jpg" || key == ".jpeg") return LoadJpeg(path, &jpegRefusal);
    if (key == ".png") return LoadPng(path);
    if (key == ".gif") return LoadGif(path, mode.animate);
    if (key == ".ico") return LoadIco(path);
    if (key == ".lwf") return ReadLuraWave(path);
    if (key == ".avif") {
        // A plug-in decodes in process; the outside avifdec stays the fallback.
        PixelImage image = LoadWithPluginFirst(path);
        return image.IsNull() ? LoadAvif(path) : image;
    }
    if (key == ".mp4" || key == ".webm") return OpenOrNextVideoFrame(path, mode.animate);
    if (key == ".svg") return LoadSvg(path, 0, 0);
    if (key == ".svgz") return LoadSvgz(path, 0, 0);
    if (key == ".qoi") return LoadQoi(path);
    // The plug-in table is filled while the filters are built.
    (void)TheFormatFilters();
    return LoadWithPlugin(path);
}

bool IsCodeWithoutDecoder(int code) { return code == kTypeUnreadable || code == kTypeEmpty; }

bool IsContentCode(int code) { return code < 0 && code != -kTypeLuraWave; }

bool IsJpegCode(int code) { return code == kTypeJpeg || code == -kTypeJpeg; }

// JPEG content that libjpeg refused as damaged (not for its colour space, which FreeImage can
// convert) goes to no fallback: FreeImage and the system decoder use the same libjpeg and would only
// spend a long time failing on it again.
bool IsDamagedJpeg(int code, JpegRefusal refusal) { return IsJpegCode(code) && refusal == JpegRefusal::Damaged; }

}  // namespace

StillDecoder ViewStillDecoderFor(int code, const std::string& path) {
    if (IsCodeWithoutDecoder(code)) return StillDecoder::None;
    if (IsContentCode(code)) {
        switch (code) {
            case -kTypeWebp:
                return StillDecoder::Webp;
            case -kTypeJpeg:
                return StillDecoder::Jpeg;
            case -kTypePng:
                return StillDecoder::Png;
            case -kTypeQoi:
                return StillDecoder::Qoi;
            default:
                return StillDecoder::None;
        }
    }
    // The view compares extensions exactly: only the lower-case spellings reach these decoders.
    const std::string extension = ExtensionOf(path);
    if (extension == ".bgra") return StillDecoder::Bgra;
    if (extension == ".webp") return StillDecoder::Webp;
    if (extension == ".jpg" || extension == ".jpeg") return StillDecoder::Jpeg;
    if (extension == ".png") return StillDecoder::Png;
    if (extension == ".ico") return StillDecoder::Ico;
    if (extension == ".qoi") return StillDecoder::Qoi;
    return StillDecoder::None;
}

namespace {

// The two dispatchers; LoadImageFile and LoadViewFile below add what both need around them.
PixelImage DispatchImageFile(const std::string& path) {
    const int code = DetectFileType(path);
    if (IsCodeWithoutDecoder(code)) return {};
    const std::string extension = ExtensionOf(path);
    const DispatchMode mode{false, false};
    JpegRefusal jpegRefusal = JpegRefusal::None;
    if (IsContentCode(code)) {
        PixelImage image = DecodeByContent(code, path, extension, mode, jpegRefusal);
        if (image.IsNull() && !IsDamagedJpeg(code, jpegRefusal)) image = LoadWithFreeImage(path, kFreeImageAutomatic);
        return image;
    }
    if (extension.empty()) return LoadWithFreeImage(path, kFreeImageAutomatic);
    PixelImage image = DecodeByExtension(path, extension, mode, jpegRefusal);
    if (IsDamagedJpeg(code, jpegRefusal)) return image;
    if (image.IsNull()) image = LoadWithFreeImage(path, kFreeImageAutomatic);
    if (image.IsNull()) image = PixelImageFromQImage(LoadWithSystemDecoder(path));
    return image;
}

ViewLoadResult DispatchViewFile(const std::string& path, const ViewLoadHooks& hooks) {
    ViewerState& viewer = TheViewerState();
    ViewLoadResult result;

    // A running animation: this load is its next frame, composed onto the canvas.
    if (viewer.animationPresent) {
        if (viewer.videoAnimation())
            result.image = OpenOrNextVideoFrame(path, true);
        else if (viewer.webpAnimation())
            result.image = LoadWebp(path, true);
        else
            result.image = LoadGif(path, true);
        result.isCanvas = !result.image.IsNull() && result.image.pixels == viewer.canvas.pixels;
        if (result.isCanvas && viewer.frameCount > 8 && hooks.progressLine) hooks.progressLine(result.image);
        return result;
    }

    std::int64_t size = 0;
    result.code = DetectFileType(path, &size);
    result.fileSize = size;
    if (!IsCodeWithoutDecoder(result.code)) {
        const std::string extension = ExtensionOf(path);
        const DispatchMode mode{true, true};
        JpegRefusal jpegRefusal = JpegRefusal::None;
        if (IsContentCode(result.code)) {
            result.image = DecodeByContent(result.code, path, extension, mode, jpegRefusal);
            if (result.image.IsNull() && !IsDamagedJpeg(result.code, jpegRefusal)) {
                result.image = LoadWithFreeImage(path, kFreeImageAutomatic);
                if (result.code == -kTypePng && !result.image.IsNull())
                    WhitenTransparent(result.image.pixels, result.image.width, result.image.height);
            }
        } else if (extension.empty()) {
            result.image = LoadWithFreeImage(path, kFreeImageAutomatic);
        } else {
            result.image = DecodeByExtension(path, extension, mode, jpegRefusal);
            const bool fallBack = !IsDamagedJpeg(result.code, jpegRefusal);
            if (result.image.IsNull() && fallBack) {
                result.image = LoadWithFreeImage(path, kFreeImageAutomatic);
                if (!result.image.IsNull())
                    WhitenTransparent(result.image.pixels, result.image.width, result.image.height);
            }
            if (result.image.IsNull() && fallBack) {
                QImage bitmap = LoadWithSystemDecoder(path);
                result.image = PixelImageFromQImage(bitmap);
                // At 100 % the system's bitmap is shown as it is; nothing is drawn into it. The
                // metadata record still belongs to this file, not to the one shown before.
                if (!result.image.IsNull() && hooks.zoom > 0.999 && hooks.zoom < 1.001) {
                    result.systemBitmap = std::move(bitmap);
                    if (hooks.metadata) hooks.metadata(path, IsJpegCode(result.code));
                    return result;
                }
            }
        }
    }
    result.isCanvas = !result.image.IsNull() && viewer.animationPresent && result.image.pixels == viewer.canvas.pixels;
    if (result.isCanvas) {
        // An animation was set up by this load: the clock may start timing it, and its first frame
        // gets the progress line like every later one.
        PublishAnimationTiming(viewer);
        if (viewer.frameCount > 8 && hooks.progressLine) hooks.progressLine(result.image);
    }

    // The "-drawlines" polyline goes into the first image loaded, then the numbers are spent.
    if (!result.image.IsNull() && hooks.drawLines) {
        const PtrVector& numbers = *hooks.drawLines;
        if (hooks.drawLine && numbers.Count() >= 4)
            for (std::size_t i = 0; i + 3 < numbers.Count(); i += 2)
                hooks.drawLine(result.image, static_cast<int>(numbers[i]), static_cast<int>(numbers[i + 1]),
                               static_cast<int>(numbers[i + 2]), static_cast<int>(numbers[i + 3]));
        hooks.drawLines->Free();
    }
    if (hooks.metadata) hooks.metadata(path, IsJpegCode(result.code));
    return result;
}

}  // namespace

// A decoder that runs out of memory (a vector that cannot grow, a size no allocator can give) has
// failed to load; it must not end the program.
PixelImage LoadImageFile(const std::string& path) {
    try {
        return DispatchImageFile(path);
    } catch (const std::bad_alloc&) {
        return {};
    } catch (const std::length_error&) {
        return {};
    }
}

ViewLoadResult LoadViewFile(const std::string& path, const ViewLoadHooks& hooks) {
    try {
        return DispatchViewFile(path, hooks);
    } catch (const std::bad_alloc&) {
        return {};
    } catch (const std::length_error&) {
        return {};
    }
}

}  // namespace brivel
