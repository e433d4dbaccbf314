#pragma once
// PNG through libpng.
#include <string>

#include "PixelImage.h"

namespace brivel {

// Decodes any PNG into 8-bit blue, green, red, alpha. Images without an alpha channel get alpha 0;
// fully transparent pixels become white with alpha 0. Records pngColourType, pngBitDepth, hasAlpha
// (colour types 4 and 6 only) and nativeDecode. Null on any failure.
[[nodiscard]] PixelImage LoadPng(const std::string& path);

// Writes an 8-bit RGBA PNG when the alpha bytes vary (HasVaryingAlpha), else an RGB one. `level` is
// accepted for the callers' sake and has no effect. Null on success, else "Could not save PNG file".
[[nodiscard]] const char* SavePng(const PixelImage& image, int level, const std::string& path);

}  // namespace brivel
