#include "Conversion.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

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
#include "ViewerState.h"
#include "WebpCodec.h"

namespace brivel {
namespace {

bool IsFileReadable(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

// The extension from the last dot of the whole path, lower-cased; "" when there is no dot. A dot in a
// folder name counts, as it always has for the conversion.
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

const char* WriteWebpOrDelete(const PixelImage& image, int quality, const std::string& path) {
    const char* failure = SaveWebp(image, quality, path.c_str());
    // Whatever the encoder managed to write is useless: a WebP file is complete or absent.
    if (failure) std::remove(path.c_str());
    return failure;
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

PixelImage CropPixels(PixelImage image, int x1, int y1, int x2, int y2) {
    if (image.IsNull() || x1 < 0 || y1 < 0 || x1 >= image.width || y1 >= image.height) return image;
    if (x2 > image.width - 1) x2 = image.width - 1;
    if (y2 > image.height - 1) y2 = image.height - 1;
    if (x2 < x1 || y2 < y1) return image;
    const int width = x2 - x1 + 1;
    const int height = y2 - y1 + 1;
    PixelImage cropped = AllocateImage(width, height);
    if (cropped.IsNull()) return image;
    for (int y = 0; y < height; ++y)
        std::memcpy(cropped.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                    image.pixels + static_cast<std::size_t>(y1 + y) * static_cast<std::size_t>(image.width) + x1,
                    static_cast<std::size_t>(width) * 4);
    FreeImage(image);
    return cropped;
}

void ConvertFile(const std::string& input, const std::string& output, bool lossless, int quality, bool overwrite,
                 int x1, int y1, int x2, int y2) {
    if (!overwrite && IsFileReadable(output)) return;
    PixelImage image = LoadImageFile(input);
    if (image.IsNull()) return;
    if (x1 >= 0 && y1 >= 0 && x1 < x2 && y1 < y2) image = CropPixels(image, x1, y1, x2, y2);

    // The writer by extension, in this order: a plug-in that saves ".qoi" wins over the built-in one.
    const std::string extension = LowerExtensionOfPath(output);
    if (extension.empty() || extension == ".webp") {
        (void)WriteWebpOrDelete(image, ConversionWebpQuality(lossless, quality), output);
    } else if (extension == ".bgra") {
        (void)SaveBgra(image, output);
    } else if (extension == ".ico") {
        if (FitsIcon(image)) (void)SaveIco(image, output);
    } else if (extension == ".png") {
        (void)SavePng(image, 100, output);
    } else if (extension == ".jpg" || extension == ".jpeg") {
        (void)SaveJpeg(image, ConversionJpegQuality(quality), output);
    } else if (CanPluginSaveExtension(extension)) {
        // As for WebP, a "-quality" outside 1..100 (0 when it was not given) leaves the encoder's default.
        const PluginSaveOptions options{quality >= 1 && quality <= 100 ? quality : 0, lossless};
        (void)SaveWithPlugin(image, output, &options);
    } else if (extension == ".qoi") {
        (void)SaveQoi(image, output);
    } else if (const int format = FreeImageFormatOf(extension); format != -2) {
        (void)SaveWithFreeImage(output, format, 0, image);
    }
    FreeImage(image);
}

std::string CompleteSaveName(const std::string& chosenPath, int filterIndex) {
    const std::size_t slash = chosenPath.rfind('/');
    const std::string name = slash == std::string::npos ? chosenPath : chosenPath.substr(slash + 1);
    if (name.find('.') != std::string::npos && IsSavableExtension(name)) return chosenPath;
    std::string extension = SaveFilterExtension(filterIndex);
    if (extension.empty()) extension = ".webp";
    return chosenPath + extension;
}

const char* SaveImageAs(const PixelImage& image, const std::string& path, int filterIndex) {
    ViewerState& viewer = TheViewerState();
    const std::string extension = LowerExtensionOfPath(path);
    if (extension == ".webp") {
        const int quality = filterIndex == 2 ? 100 : ReadSettingInt("WebpQuality", 80);
        std::lock_guard guard(viewer.lock);
        return WriteWebpOrDelete(image, quality, path);
    }
    if (extension == ".bgra") {
        std::lock_guard guard(viewer.lock);
        return SaveBgra(image, path);
    }
    if (extension == ".ico") return FitsIcon(image) ? SaveIco(image, path) : kIconTooBigMessage;
    if (extension == ".png") return SavePng(image, 100, path);
    if (extension == ".jpg" || extension == ".jpeg") {
        std::lock_guard guard(viewer.lock);
        return SaveJpeg(image, ReadSettingInt("JpegQuality", 75), path);
    }
    // Here the built-in QOI writer comes before the plug-ins.
    if (extension == ".qoi") return SaveQoi(image, path);
    if (CanPluginSaveExtension(extension)) return SaveWithPlugin(image, path);
    if (const int format = FreeImageFormatOf(extension); format != -2)
        return SaveWithFreeImage(path, format, 0, image) ? nullptr : kCouldNotSaveImageMessage;
    return kUnknownExtensionMessage;
}

}  // namespace brivel
