#include "QoiCodec.h"

#include "FileBytes.h"
#include "ImageHelpers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#define QOI_IMPLEMENTATION
#define QOI_NO_STDIO
#include <qoi.h>

namespace brivel {

PixelImage DecodeQoi(const std::uint8_t* data, std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
    // The header's size decides the allocation inside qoi_decode, so refuse sizes we would refuse
    // anyway before it allocates.
    if (size < 14) return {};
    const std::uint32_t width = (std::uint32_t{data[4]} << 24) | (std::uint32_t{data[5]} << 16) |
                                (std::uint32_t{data[6]} << 8) | data[7];
    const std::uint32_t height = (std::uint32_t{data[8]} << 24) | (std::uint32_t{data[9]} << 16) |
                                 (std::uint32_t{data[10]} << 8) | data[11];
    if (!PixelSizeFits(width, height)) return {};
    // One byte of the stream (a run) covers at most 62 pixels; a header claiming more pixels than the
    // data can hold is a truncated or hostile file, and decoding it would fill gigabytes from nothing.
    constexpr std::size_t kHeaderAndEnd = 14 + 8;
    if (size < kHeaderAndEnd || std::uint64_t{width} * height > std::uint64_t{62} * (size - kHeaderAndEnd)) return {};
    qoi_desc desc{};
    auto* decoded = static_cast<std::uint8_t*>(qoi_decode(data, static_cast<int>(size), &desc, 0));
    if (!decoded) return {};
    PixelImage image = AllocateImage(static_cast<int>(desc.width), static_cast<int>(desc.height));
    if (image.IsNull()) {
        std::free(decoded);
        return {};
    }
    const std::size_t count = image.PixelCount();
    auto* out = reinterpret_cast<std::uint8_t*>(image.pixels);
    if (desc.channels == 4) {
        for (std::size_t i = 0; i < count; ++i) {
            out[i * 4 + 0] = decoded[i * 4 + 2];
            out[i * 4 + 1] = decoded[i * 4 + 1];
            out[i * 4 + 2] = decoded[i * 4 + 0];
            out[i * 4 + 3] = decoded[i * 4 + 3];
        }
    } else {
        // Without an alpha channel the alpha bytes are 0, which the viewer reads as "no alpha".
        for (std::size_t i = 0; i < count; ++i) {
            out[i * 4 + 0] = decoded[i * 3 + 2];
            out[i * 4 + 1] = decoded[i * 3 + 1];
            out[i * 4 + 2] = decoded[i * 3 + 0];
            out[i * 4 + 3] = 0;
        }
    }
    std::free(decoded);
    return image;
}

PixelImage LoadQoi(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) return {};
    return DecodeQoi(bytes.data(), bytes.size());
}

const char* SaveQoi(const PixelImage& image, const std::string& path) {
    constexpr const char* kFailed = "Couldn't write/encode file";
    if (image.IsNull()) return kFailed;
    const std::size_t count = image.PixelCount();
    std::unique_ptr<std::uint8_t[]> rgba(new (std::nothrow) std::uint8_t[count * 4]);
    if (!rgba) return kFailed;
    // Alpha bytes that do not vary carry no meaning (a JPEG's are all 0): write such images opaque,
    // or every other program would show them fully transparent.
    const bool keepAlpha = HasVaryingAlpha(image.pixels, image.width, image.height);
    const auto* in = reinterpret_cast<const std::uint8_t*>(image.pixels);
    for (std::size_t i = 0; i < count; ++i) {
        rgba[i * 4 + 0] = in[i * 4 + 2];
        rgba[i * 4 + 1] = in[i * 4 + 1];
        rgba[i * 4 + 2] = in[i * 4 + 0];
        rgba[i * 4 + 3] = keepAlpha ? in[i * 4 + 3] : 255;
    }
    const qoi_desc desc{static_cast<unsigned int>(image.width), static_cast<unsigned int>(image.height), 4, 0};
    int length = 0;
    void* encoded = qoi_encode(rgba.get(), &desc, &length);
    if (!encoded || length <= 0) {
        std::free(encoded);
        return kFailed;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file && std::fwrite(encoded, 1, static_cast<std::size_t>(length), file) == static_cast<std::size_t>(length);
    if (file && std::fclose(file) != 0) ok = false;
    std::free(encoded);
    return ok ? nullptr : kFailed;
}

}  // namespace brivel
