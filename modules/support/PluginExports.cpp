// The exports of one of Brivel's image plug-ins. The build compiles this file once per extension, with
// BV_PLUGIN_EXTENSION and BV_PLUGIN_DESCRIPTION naming the format and BV_PLUGIN_SAVES set to 1 when the
// codec writes it, so that every library in the plug-in folder serves exactly one extension.
#include <cstddef>
#include <cstring>
#include <exception>

#include "BrivelPlugin.h"
#include "PluginCodec.h"

#define BV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void CopyText(char* buffer, const char* text) {
    if (buffer) std::strncpy(buffer, text, BV_PLUGIN_TEXT_SIZE - 1);
}

}  // namespace

BV_EXPORT void bvGetPluginInfo(BvPluginInfo* info) {
    if (!info) return;
    CopyText(info->description, BV_PLUGIN_DESCRIPTION);
    CopyText(info->extension, BV_PLUGIN_EXTENSION);
    info->flags = BV_PLUGIN_CAN_LOAD | (BV_PLUGIN_SAVES ? BV_PLUGIN_CAN_SAVE : 0);
}

BV_EXPORT void* bvLoadImage(const char* path, int* width, int* height) {
    if (!path || !width || !height) return nullptr;
    // Nothing may unwind into the viewer's C call; a codec that throws has simply failed.
    try {
        const brivel::PixelImage image = brivel::plugin::LoadFile(path);
        if (image.IsNull()) return nullptr;
        *width = image.width;
        *height = image.height;
        return image.pixels;
    } catch (...) {
        return nullptr;
    }
}

#if BV_PLUGIN_SAVES
namespace {

// The viewer's block and size as an image; null when they cannot be one.
brivel::PixelImage ImageOf(int width, int height, const void* pixels) {
    if (!pixels || !brivel::PixelSizeFits(width, height)) return {};
    return brivel::PixelImage{static_cast<brivel::Pixel*>(const_cast<void*>(pixels)), width, height};
}

}  // namespace

BV_EXPORT int bvSaveImageWithOptions(const char* path, int width, int height, const void* pixels,
                                     const BvSaveOptions* options) {
    const brivel::PixelImage image = ImageOf(width, height, pixels);
    if (!path || image.IsNull()) return 0;
    brivel::plugin::SaveChoices choices;
    // Only the fields the caller's version of the record has are read.
    if (options && options->size >= static_cast<int>(offsetof(BvSaveOptions, lossless) + sizeof(int))) {
        if (options->quality >= 1 && options->quality <= 100) choices.quality = options->quality;
        choices.lossless = options->lossless != 0;
    }
    try {
        return brivel::plugin::SaveFile(path, image, choices) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

BV_EXPORT int bvSaveImage(const char* path, int width, int height, const void* pixels) {
    return bvSaveImageWithOptions(path, width, height, pixels, nullptr);
}
#endif
