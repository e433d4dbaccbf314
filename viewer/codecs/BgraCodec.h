#pragma once
// The raw BGRA format: width and height as little-endian 16-bit values, then the pixels exactly as in
// a PixelImage (rows top-down, blue, green, red, alpha).
#include "DecodedImage.h"
#include "PixelImage.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace brivel {

// Null when the file is short or the size is refused. Records hasAlpha (1) when the alpha bytes vary,
// and nothing otherwise.
[[nodiscard]] DecodedImage LoadBgra(const std::string& path);
// The decoding on bytes in memory; `hasVaryingAlpha` receives the alpha test's result.
[[nodiscard]] PixelImage DecodeBgra(const std::uint8_t* data, std::size_t size, bool* hasVaryingAlpha = nullptr);
// Null on success, else "Could not write file" or "Could not encode". Sizes above 65535 are cut to
// their low 16 bits in the header, as the format has no room for more.
[[nodiscard]] const char* SaveBgra(const PixelImage& image, const std::string& path);

}  // namespace brivel
