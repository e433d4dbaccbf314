#pragma once
// The optional FreeImage library (the system's libfreeimage.so.3), opened at run time on first use.
// Without it every call reports failure and the callers fall back.
#include "PixelImage.h"

#include <string>

namespace brivel {

// Pass as the format code to let FreeImage decide from the content, then from the name.
inline constexpr int kFreeImageAutomatic = -1;
// FreeImage's own format codes for the formats the viewer saves through it.
inline constexpr int kFreeImageBmp = 0;
inline constexpr int kFreeImageTarga = 17;
inline constexpr int kFreeImageTiff = 18;
inline constexpr int kFreeImageJ2k = 30;
inline constexpr int kFreeImageJp2 = 31;

// Loads the library on the first call and remembers the answer for the run.
[[nodiscard]] bool IsFreeImageAvailable();
// Null when FreeImage is missing or cannot read the file; alpha as FreeImage reports it.
[[nodiscard]] PixelImage LoadWithFreeImage(const std::string& path, int formatCode);
// Writes 24 bits per pixel (alpha is dropped). False when FreeImage is missing or the save fails.
[[nodiscard]] bool SaveWithFreeImage(const std::string& path, int formatCode, int flags, const PixelImage& image);

// The same operations against a library opened by name, so both its presence and its absence can be
// exercised; null when that library cannot be opened or lacks a function.
struct FreeImageApi;
[[nodiscard]] const FreeImageApi* OpenFreeImageLibrary(const char* libraryName);
[[nodiscard]] PixelImage LoadWithFreeImage(const FreeImageApi* api, const std::string& path, int formatCode);
[[nodiscard]] bool SaveWithFreeImage(const FreeImageApi* api, const std::string& path, int formatCode, int flags,
                                     const PixelImage& image);

}  // namespace brivel
