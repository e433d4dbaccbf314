#pragma once
// The last step of every WebP decode into a pixel block of our own: libwebp writes blue, green, red,
// alpha straight into the block, at the size the configuration asks for (the file's, or a scaled one).
#include "PixelImage.h"

#include <webp/decode.h>

#include <cstddef>
#include <cstdint>

namespace brivel {

// A new block of width x height decoded with `config` (its options already set); null on failure.
[[nodiscard]] inline PixelImage DecodeWebpIntoBlock(const std::uint8_t* data, std::size_t size,
                                                    WebPDecoderConfig& config, int width, int height) {
    PixelImage image = AllocateImage(width, height);
    if (image.IsNull()) return image;
    config.output.colorspace = MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<std::uint8_t*>(image.pixels);
    config.output.u.RGBA.stride = width * 4;
    config.output.u.RGBA.size = image.PixelCount() * 4;
    const VP8StatusCode status = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) FreeImage(image);
    return image;
}

}  // namespace brivel
