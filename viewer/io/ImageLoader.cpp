#include "ImageLoader.h"

#include "AvifDecoder.h"
#include "EmbeddedProfile.h"
#include "ExifReader.h"
#include "RemoteDecode.h"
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
    const RowsReady* rowsReady = nullptr;  // hears of the final rows of a decoder that tells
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

// A decoder that records nothing beside its pixels.
DecodedImage PixelsOnly(PixelImage image) {
    DecodedImage decoded;
    decoded.image = image;
    return decoded;
}

// A drawing: its pixels can be rendered again at any size.
DecodedImage Drawing(PixelImage image) {
    DecodedImage decoded = PixelsOnly(image);
    if (!image.IsNull()) decoded.facts.vectorSource = 1;
    return decoded;
}

// The decoder of content recognised under another extension (a negative file type code). -10 is not
// one of them: LuraWave content goes by its extension.
DecodedImage DecodeByContent(int code, const std::string& path, const std::string& extension,
                             DispatchMode mode, JpegRefusal& jpegRefusal) {
    switch (code) {
        case -kTypeWebp:
            return LoadWebp(path, mode.animate);
        case -kTypeJpeg:
            return LoadJpeg(path, &jpegRefusal, mode.rowsReady);
        case -kTypeGif:
            return LoadGif(path, mode.animate);
        case -kTypePng:
            return LoadPng(path);
        case -kTypeBmp:
            return PixelsOnly(LoadWithFreeImage(path, kFreeImageBmp));
        case -kTypeQoi:
            return PixelsOnly(LoadQoi(path));
        case -kTypeVideo: {
            // "ftyp" content: a still image (AVIF, HEIC, a camera's CR3) when a plug-in reads its
            // extension, then AVIF through avifdec when it is named so, else (or when those give
            // nothing) a video.
            const std::string key = ExtensionKey(extension, mode);
            if (key != ".mp4" && key != ".webm") {
                PixelImage image = LoadWithPluginFirst(path);
                if (!image.IsNull()) return PixelsOnly(image);
            }
            if (key == ".avif") {
                DecodedImage decoded = LoadAvif(path);
                if (!decoded.IsNull()) return decoded;
            }
            return OpenVideo(path, mode.animate);
        }
        default:
            return {};
    }
}

// The decoder named by the extension; an extension without a built-in decoder goes to the plug-ins.
DecodedImage DecodeByExtension(const std::string& path, const std::string& extension, DispatchMode mode,
                               JpegRefusal& jpegRefusal) {
    const std::string key = ExtensionKey(extension, mode);
    if (key == ".bgra") return LoadBgra(path);
    if (key == ".webp") return LoadWebp(path, mode.animate);
    if (key == ".jpg" || key == ".jpeg") return LoadJpeg(path, &jpegRefusal, mode.rowsReady);
    if (key == ".png") return LoadPng(path);
    if (key == ".gif") return LoadGif(path, mode.animate);
    if (key == ".ico") return PixelsOnly(LoadIco(path));
    if (key == ".lwf") return PixelsOnly(ReadLuraWave(path));
    if (key == ".avif") {
        // A plug-in decodes in process; the outside avifdec stays the fallback.
        PixelImage image = LoadWithPluginFirst(path);
        return image.IsNull() ? LoadAvif(path) : PixelsOnly(image);
    }
    if (key == ".mp4" || key == ".webm") return OpenVideo(path, mode.animate);
    if (key == ".svg") return Drawing(LoadSvg(path, 0, 0));
    if (key == ".svgz") return Drawing(LoadSvgz(path, 0, 0));
    if (key == ".qoi") return PixelsOnly(LoadQoi(path));
    // The plug-in table is filled while the filters are built.
    (void)TheFormatFilters();
    return PixelsOnly(LoadWithPlugin(path));
}

// A fallback decoder's pixels after the format's own decoder gave none: what that decoder recorded
// on the way stays, as it describes the same file.
void FallBackTo(DecodedImage& decoded, PixelImage image) {
    decoded.image = image;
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
DecodedImage DispatchImageFile(const std::string& path) {
    const int code = DetectFileType(path);
    if (IsCodeWithoutDecoder(code)) return {};
    const std::string extension = ExtensionOf(path);
    const DispatchMode mode{false, false};
    JpegRefusal jpegRefusal = JpegRefusal::None;
    if (IsContentCode(code)) {
        DecodedImage decoded = DecodeByContent(code, path, extension, mode, jpegRefusal);
        if (decoded.IsNull() && !IsDamagedJpeg(code, jpegRefusal))
            FallBackTo(decoded, LoadWithFreeImage(path, kFreeImageAutomatic));
        return decoded;
    }
    if (extension.empty()) return PixelsOnly(LoadWithFreeImage(path, kFreeImageAutomatic));
    DecodedImage decoded = DecodeByExtension(path, extension, mode, jpegRefusal);
    if (IsDamagedJpeg(code, jpegRefusal)) return decoded;
    if (decoded.IsNull()) FallBackTo(decoded, LoadWithFreeImage(path, kFreeImageAutomatic));
    if (decoded.IsNull()) FallBackTo(decoded, PixelImageFromQImage(LoadWithSystemDecoder(path)));
    return decoded;
}

// The decode proper of the view's load: detection, the decoder with animation set-up, the fallbacks.
// True when the caller should go on with the drawn lines and the metadata; false when the system
// decoder's bitmap is shown as it is.
bool DecodeViewFile(const std::string& path, const ViewLoadHooks& hooks, ViewLoadResult& result) {
    std::int64_t size = 0;
    result.code = DetectFileType(path, &size);
    result.fileSize = size;
    if (IsCodeWithoutDecoder(result.code)) return true;
    const std::string extension = ExtensionOf(path);
    const DispatchMode mode{true, true, hooks.rowsReady ? &hooks.rowsReady : nullptr};
    JpegRefusal jpegRefusal = JpegRefusal::None;
    DecodedImage& decoded = result.decoded;
    if (IsContentCode(result.code)) {
        decoded = DecodeByContent(result.code, path, extension, mode, jpegRefusal);
        if (decoded.IsNull() && !IsDamagedJpeg(result.code, jpegRefusal)) {
            FallBackTo(decoded, LoadWithFreeImage(path, kFreeImageAutomatic));
            if (result.code == -kTypePng && !decoded.IsNull())
                WhitenTransparent(decoded.image.pixels, decoded.image.width, decoded.image.height);
        }
        return true;
    }
    if (extension.empty()) {
        decoded = PixelsOnly(LoadWithFreeImage(path, kFreeImageAutomatic));
        return true;
    }
    decoded = DecodeByExtension(path, extension, mode, jpegRefusal);
    const bool fallBack = !IsDamagedJpeg(result.code, jpegRefusal);
    if (decoded.IsNull() && fallBack) {
        FallBackTo(decoded, LoadWithFreeImage(path, kFreeImageAutomatic));
        if (!decoded.IsNull())
            WhitenTransparent(decoded.image.pixels, decoded.image.width, decoded.image.height);
    }
    if (decoded.IsNull() && fallBack) {
        QImage bitmap = LoadWithSystemDecoder(path);
        FallBackTo(decoded, PixelImageFromQImage(bitmap));
        // At 100 % the system's bitmap is shown as it is; nothing is drawn into it.
        if (!decoded.IsNull() && hooks.zoom > 0.999 && hooks.zoom < 1.001) {
            result.systemBitmap = std::move(bitmap);
            return false;
        }
    }
    return true;
}

// The view's part after the decode: the "-drawlines" polyline goes into the first image loaded, then
// the numbers are spent (the drawn image is no longer the drawing the file describes); the metadata
// record belongs to this file, not to the one shown before, also when the system's bitmap is shown.
void FinishViewLoad(ViewLoadResult& result, bool drawOn, const ViewLoadHooks& hooks) {
    PixelImage& image = result.decoded.image;
    if (drawOn && !image.IsNull() && hooks.drawLines) {
        const PtrVector& numbers = *hooks.drawLines;
        if (hooks.drawLine && numbers.Count() >= 4) {
            for (std::size_t i = 0; i + 3 < numbers.Count(); i += 2)
                hooks.drawLine(image, static_cast<int>(numbers[i]), static_cast<int>(numbers[i + 1]),
                               static_cast<int>(numbers[i + 2]), static_cast<int>(numbers[i + 3]));
            if (result.decoded.facts.vectorSource != DecodeFacts::kUnset)
                result.decoded.facts.vectorSource = 0;
        }
        hooks.drawLines->Free();
    }
    if (hooks.metadata) hooks.metadata(result.exif);
}

}  // namespace

// A decoder that runs out of memory (a vector that cannot grow, a size no allocator can give) has
// failed to load; it must not end the program.
DecodedImage LoadImageFileHere(const std::string& path) {
    try {
        return DispatchImageFile(path);
    } catch (const std::bad_alloc&) {
        return {};
    } catch (const std::length_error&) {
        return {};
    }
}

ViewLoadResult DecodeViewFileHere(const std::string& path, double zoom, bool& systemBitmapShown,
                                  const RowsReady& rowsReady) {
    systemBitmapShown = false;
    ViewLoadResult result;
    try {
        ViewLoadHooks hooks;
        hooks.zoom = zoom;
        hooks.rowsReady = rowsReady;
        systemBitmapShown = !DecodeViewFile(path, hooks, result);
    } catch (const std::bad_alloc&) {
        return {};
    } catch (const std::length_error&) {
        return {};
    }
    if (IsJpegCode(result.code)) ReadJpegMetadata(path, result.exif);
    if (!result.decoded.IsNull() && CarriesProfile(result.code)) result.profile = ReadViewProfile(path);
    return result;
}

ViewLoadResult LoadViewFile(const std::string& path, const ViewLoadHooks& hooks) {
    bool systemBitmapShown = false;
    ViewLoadResult result = DecodeViewFileInWorker(path, hooks.zoom, systemBitmapShown, hooks.early);
    FinishViewLoad(result, !systemBitmapShown, hooks);
    return result;
}

DecodedImage LoadImageFile(const std::string& path) { return LoadImageFileInWorker(path); }

std::vector<std::uint8_t> ReadViewProfile(const std::string& path) { return ReadEmbeddedProfile(path); }

bool CarriesProfile(int code) {
    const int type = code < 0 ? -code : code;
    return type == kTypeJpeg || type == kTypePng || type == kTypeWebp;
}

}  // namespace brivel
