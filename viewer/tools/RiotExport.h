#pragma once
// "Export to RIOT": the shown image goes to the image optimiser module Riot.so as a packed bitmap (a
// 40-byte information header and bottom-up rows of blue, green, red and 255), together with the path
// of the current file. The module shows its own window; the call returns when the user closes it.
#include "ModuleLibrary.h"
#include "PixelImage.h"
#include "Riot.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brivel {

inline constexpr const char* kRiotModuleName = "Riot.so";
inline constexpr const char* kRiotMissing = "The Riot.so is not installed correctly";
inline constexpr const char* kRiotUnsupported = "Unsupported version of Riot.so";

inline constexpr std::size_t kDibHeaderSize = 40;

// The packed bitmap of an image: header (size 40, width, height positive, 1 plane, 32 bits, the rest
// 0), then image row r at bitmap row height - 1 - r, every pixel's fourth byte 255 (the module is not
// given the image's alpha). False when the memory cannot be had.
[[nodiscard]] bool PackDib(const PixelImage& image, std::vector<std::uint8_t>& out);

// Opens the module, hands it the image and `path` and releases it again. Missing or Unsupported when
// the module or its function cannot be had; Bound otherwise (also when the bitmap could not be made,
// in which case nothing was shown).
ModuleBinding ExportToRiot(const PixelImage& image, const std::string& path, void* ownerWindow);

}  // namespace brivel
