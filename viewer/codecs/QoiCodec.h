#pragma once
// QOI through the reference encoder and decoder.
#include "PixelImage.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace brivel {

[[nodiscard]] PixelImage LoadQoi(const std::string& path);
[[nodiscard]] PixelImage DecodeQoi(const std::uint8_t* data, std::size_t size);
// Null on success, else "Couldn't write/encode file". Images without varying alpha are written
// opaque: their alpha bytes carry no meaning (several decoders leave 0 there).
[[nodiscard]] const char* SaveQoi(const PixelImage& image, const std::string& path);

}  // namespace brivel
