#pragma once
// What each of Brivel's own image plug-ins implements behind the three exports of BrivelPlugin.h.
// A plug-in is built once per extension it serves (PluginExports.cpp), all from one codec.
#include "PixelImage.h"

namespace brivel::plugin {

// What the viewer asked for when it saves; see BvSaveOptions.
struct SaveChoices {
    int quality = 0;  // 1..100; 0 means the codec's own default
    bool lossless = false;
};

// The file's image as a new block (blue, green, red, alpha; rows top-down), turned upright, or null
// when the file cannot be read. Never throws.
[[nodiscard]] PixelImage LoadFile(const char* path);

// Writes the image; false when nothing usable was written (and then no file is left behind). Only
// plug-ins built with BV_PLUGIN_SAVES define it.
[[nodiscard]] bool SaveFile(const char* path, const PixelImage& image, const SaveChoices& choices);

}  // namespace brivel::plugin
