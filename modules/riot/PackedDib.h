#pragma once
// Reading the packed bitmap that reaches the optimiser through RIOT_LoadFromDIB (the layout is
// described in Riot.h). The bytes come from another program, so every size and offset is checked
// against the block before it is used.
#include "PixelImage.h"

#include <cstddef>
#include <cstdint>

namespace brivel {

// The image of a packed bitmap with 24 or 32 bits per pixel, no compression, rows bottom-up or
// top-down, as a new block (the caller frees it) with every pixel opaque. Null for anything else: a
// short block, a header that is not at least 40 bytes, a size the viewer cannot hold, rows that run
// past the end.
[[nodiscard]] PixelImage ReadPackedDib(const std::uint8_t* bytes, std::size_t size);

}  // namespace brivel
