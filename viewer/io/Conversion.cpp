#include "Conversion.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>

#include "AtomicReplace.h"
#include "BgraCodec.h"
#include "FileType.h"
#include "FormatFilters.h"
#include "FreeImageBridge.h"
#include "IcoCodec.h"
#include "ImageLoader.h"
#include "JpegCodec.h"
#include "Plugins.h"
#include "PngCodec.h"
#include "QoiCodec.h"
#include "SettingsStore.h"
#include "WebpCodec.h"

namespace brivel {
namespace {

// The extension of the file name, lower-cased; "" when the name has none (a dot in a folder name
// does not count).
std::string LowerExtensionOfPath(const std::string& path) { return ToLowerAscii(ExtensionOf(path)); }

// The FreeImage format of the extensions it writes for us; -2 for any other extension.
int FreeImageFormatOf(const std::string& extension) {
    if (extension == ".bmp") return kFreeImageBmp;
    if (extension == ".jp2") return kFreeImageJp2;
    if (extension == ".j2k") return kFreeImageJ2k;
    if (extension == ".tga" || extension == ".targa") return kFreeImageTarga;
    if (extension == ".tif" || extension == ".tiff") return kFreeImageTiff;
    return -2;
}

bool FitsIcon(const PixelImage& image) { return image.width <= 255 && image.height <= 255; }

bool CanPluginSaveExtension(const std::string& extension) {
    (void)TheFormatFilters();  // the plug-in table is filled while the filters are built
    return CanPluginSave(extension);
}

// A writer of one format into the path it is given; null on success or its failure text.
using Writer = std::function<const char*(const std::string& path)>;

// What became of one write through a temporary file: null when the file is in place, else the
// writer's own text, or the reason the finished file could not be put in place.
struct WriteOutcome {
    const char* writerText = nullptr;
    TemporaryWriteResult placement;
    [[nodiscard]] bool Ok() const { return !writerText && placement.Ok(); }
};

// Every writer fills a temporary file beside the output, which replaces the output only when it is
// complete: a full disk, a crash or a refused encode never leaves a truncated file and never destroys
// the old output.
WriteOutcome WriteAtomically(const std::string& path, bool replaceExisting, const Writer& writer) {
    WriteOutcome outcome;
    outcome.placement = WriteThroughTemporaryFile(path, replaceExisting, [&](const std::string& temporary) {
        outcome.writerText = writer(temporary);
        return outcome.writerText == nullptr;
    });
    return outcome;
}

// Why the input gave no image, in a few words.
std::string LoadFailureReason(const std::string& input) {
    struct stat info {};
    if (::stat(input.c_str(), &info) != 0) return std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    if (info.st_size == 0) return "the file is empty";
    return "not an image Brivel can read";
}

ConversionResult Failed(const std::string& path, const std::string& why) { return {false, path + ": " + why}; }

ConversionResult FromOutcome(const std::string& output, const WriteOutcome& outcome) {
    if (outcome.Ok()) return {true, {}};
    if (outcome.writerText) return Failed(output, outcome.writerText);
    if (outcome.placement.status == TemporaryWriteStatus::TargetExists)
        return Failed(output, "the file exists; -overwrite replaces it");
    return Failed(output, DescribeTemporaryWrite(outcome.placement));
}

// The writer by extension, in the conversion's order: a plug-in that saves ".qoi" wins over the
// built-in one. Null when no writer takes the extension. The WebP writer takes the block from `owner`
// (the conversion needs it no more), which keeps a large photo from being held twice.
Writer ConversionWriter(const PixelImage& image, bool hasAlpha, PixelBuffer& owner,
                        const std::string& extension, bool lossless, int quality) {
    if (extension.empty() || extension == ".webp") {
        const int webpQuality = ConversionWebpQuality(lossless, quality);
        return [&image, &owner, webpQuality, hasAlpha](const std::string& path) {
            PixelImage taken{owner.release(), image.width, image.height};
            return SaveWebpTakingPixels(taken, webpQuality, hasAlpha, path.c_str());
        };
    }
    if (extension == ".bgra") return [&image](const std::string& path) { return SaveBgra(image, path); };
    if (extension == ".ico") return [&image](const std::string& path) { return SaveIco(image, path); };
    if (extension == ".png") return [&image](const std::string& path) { return SavePng(image, 100, path); };
    if (extension == ".jpg" || extension == ".jpeg") {
        const int jpegQuality = ConversionJpegQuality(quality);
        return [&image, jpegQuality](const std::string& path) { return SaveJpeg(image, jpegQuality, path); };
    }
    if (CanPluginSaveExtension(extension)) {
        // As for WebP, a "-quality" outside 1..100 (0 when it was not given) leaves the encoder's default.
        const PluginSaveOptions options{quality >= 1 && quality <= 100 ? quality : 0, lossless};
        return [&image, options](const std::string& path) { return SaveWithPlugin(image, path, &options); };
    }
    if (extension == ".qoi") return [&image](const std::string& path) { return SaveQoi(image, path); };
    if (const int format = FreeImageFormatOf(extension); format != -2)
        return [&image, format](const std::string& path) {
            return SaveWithFreeImage(path, format, 0, image) ? nullptr : kCouldNotSaveImageMessage;
        };
    return nullptr;
}

}  // namespace

int ConversionWebpQuality(bool lossless, int quality) {
    if (lossless) return 100;
    if (quality >= 0 && quality <= 100) return quality;
    return ReadSettingInt("WebpQuality", 80);
}

int ConversionJpegQuality(int quality) {
    if (quality >= 1 && quality <= 100) return quality;
    return ReadSettingInt("JpegQuality", 75);
}

PixelImage CropPixels(PixelImage image, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
    if (image.IsNull() || x1 < 0 || y1 < 0 || x1 >= image.width || y1 >= image.height) return image;
    x2 = std::min<std::int64_t>(x2, image.width - 1);
    y2 = std::min<std::int64_t>(y2, image.height - 1);
    if (x2 < x1 || y2 < y1) return image;
    // Every value is now within the image, so the sizes fit an int.
    const int left = static_cast<int>(x1);
    const int top = static_cast<int>(y1);
    const int width = static_cast<int>(x2 - x1 + 1);
    const int height = static_cast<int>(y2 - y1 + 1);
    PixelImage cropped = AllocateImage(width, height);
    if (cropped.IsNull()) return image;
    for (int y = 0; y < height; ++y)
        std::memcpy(cropped.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                    image.pixels + static_cast<std::size_t>(top + y) * static_cast<std::size_t>(image.width) + left,
                    static_cast<std::size_t>(width) * 4);
    FreeImage(image);
    return cropped;
}

ConversionResult ConvertFile(const std::string& input, const std::string& output, bool lossless, int quality,
                             bool overwrite, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
    struct stat existing {};
    if (!overwrite && ::lstat(output.c_str(), &existing) == 0)
        return Failed(output, "the file exists; -overwrite replaces it");
    DecodedImage decoded = LoadImageFile(input);
    if (decoded.IsNull()) return Failed(input, LoadFailureReason(input));
    const bool hasAlpha = DecodeFacts::IsSet(decoded.facts.hasAlpha);
    PixelImage image = decoded.TakeImage();
    if (x1 >= 0 && y1 >= 0 && x1 < x2 && y1 < y2) image = CropPixels(image, x1, y1, x2, y2);
    PixelBuffer owner(image.pixels);

    const std::string extension = LowerExtensionOfPath(output);
    if (extension == ".ico" && !FitsIcon(image)) return Failed(output, kIconTooBigMessage);
    const Writer writer = ConversionWriter(image, hasAlpha, owner, extension, lossless, quality);
    if (!writer) return Failed(output, "no image format has the extension \"" + extension + "\"");
    return FromOutcome(output, WriteAtomically(output, overwrite, writer));
}

std::string CompleteSaveName(const std::string& chosenPath, int filterIndex) {
    const std::size_t slash = chosenPath.rfind('/');
    const std::string name = slash == std::string::npos ? chosenPath : chosenPath.substr(slash + 1);
    if (name.find('.') != std::string::npos && IsSavableExtension(name)) return chosenPath;
    std::string extension = SaveFilterExtension(filterIndex);
    if (extension.empty()) extension = ".webp";
    return chosenPath + extension;
}

const char* SaveImageAs(const PixelImage& image, bool hasAlpha, const std::string& path, int filterIndex) {
    const std::string extension = LowerExtensionOfPath(path);
    // The dialog has asked before replacing a file; the replacement is still all or nothing.
    auto write = [&](const Writer& writer) -> const char* {
        const WriteOutcome outcome = WriteAtomically(path, true, writer);
        if (outcome.Ok()) return nullptr;
        return outcome.writerText ? outcome.writerText : kCouldNotWriteFileMessage;
    };
    if (extension == ".webp") {
        const int quality = filterIndex == 2 ? 100 : ReadSettingInt("WebpQuality", 80);
        return write([&](const std::string& to) { return SaveWebp(image, quality, hasAlpha, to.c_str()); });
    }
    if (extension == ".bgra") return write([&](const std::string& to) { return SaveBgra(image, to); });
    if (extension == ".ico") {
        if (!FitsIcon(image)) return kIconTooBigMessage;
        return write([&](const std::string& to) { return SaveIco(image, to); });
    }
    if (extension == ".png") return write([&](const std::string& to) { return SavePng(image, 100, to); });
    if (extension == ".jpg" || extension == ".jpeg") {
        const int quality = ReadSettingInt("JpegQuality", 75);
        return write([&](const std::string& to) { return SaveJpeg(image, quality, to); });
    }
    // Here the built-in QOI writer comes before the plug-ins.
    if (extension == ".qoi") return write([&](const std::string& to) { return SaveQoi(image, to); });
    if (CanPluginSaveExtension(extension))
        return write([&](const std::string& to) { return SaveWithPlugin(image, to); });
    if (const int format = FreeImageFormatOf(extension); format != -2)
        return write([&](const std::string& to) {
            return SaveWithFreeImage(to, format, 0, image) ? nullptr : kCouldNotSaveImageMessage;
        });
    return kUnknownExtensionMessage;
}

}  // namespace brivel
