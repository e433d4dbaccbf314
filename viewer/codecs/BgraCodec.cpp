/*
 * Reads and writes pixels behind a four-byte size header, with no conversion in either direction.
 * LoadBgra fetches the whole file and leaves the checks to DecodeBgra, which works on memory
 * alone; SaveBgra writes the same layout back.
 */
#include "BgraCodec.h"

#include "FileBytes.h"
#include "ImageHelpers.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace brivel {

PixelImage DecodeBgra(const std::uint8_t* data, std::size_t size, bool* hasVaryingAlpha) {
    if (size < 4) return {};
    const int width = static_cast<int>(Le16(data));
    const int height = static_cast<int>(Le16(data + 2));
    std::size_t bytes = 0;
    // The first test above keeps `size - 4` from wrapping around. A 640 x 480 image needs 1228800
    // bytes after the header; fewer are refused, extra ones ignored.
    if (!PixelSizeFits(width, height, &bytes) || size - 4 < bytes) return {};
    PixelImage image = AllocateImage(width, height);
    if (image.IsNull()) return {};
    std::memcpy(image.pixels, data + 4, bytes);
    // Written only on success; a refused image leaves the caller's value untouched.
    if (hasVaryingAlpha) *hasVaryingAlpha = HasVaryingAlpha(image.pixels, width, height);
    return image;
}

DecodedImage LoadBgra(const std::string& path) {
    DecodedImage decoded;
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) return decoded;
    bool varying = false;
    decoded.image = DecodeBgra(bytes.data(), bytes.size(), &varying);
    if (!decoded.image.IsNull() && varying) decoded.facts.hasAlpha = 1;
    return decoded;
}

const char* SaveBgra(const PixelImage& image, const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) return "Could not write file";
    const std::uint8_t header[4] = {
        static_cast<std::uint8_t>(image.width & 0xFF), static_cast<std::uint8_t>((image.width >> 8) & 0xFF),
        static_cast<std::uint8_t>(image.height & 0xFF), static_cast<std::uint8_t>((image.height >> 8) & 0xFF)};
    const std::size_t bytes = image.PixelCount() * 4;
    if (std::fwrite(header, 1, 4, file.get()) != 4) return "Could not encode";
    if (bytes && std::fwrite(image.pixels, 1, bytes, file.get()) != bytes) return "Could not encode";
    // Closing flushes the buffered bytes, so a full disk may show only here. release() keeps the
    // unique_ptr from closing the file a second time.
    if (std::fclose(file.release()) != 0) return "Could not encode";
    return nullptr;
}

}  // namespace brivel
