#pragma once
// What a BMP file's header promises against what the file holds. An uncompressed bitmap stores every
// row in full, so a header whose rows need more bytes than follow it describes pixels the file does
// not contain: a truncated file, or a decompression bomb (a hundred bytes that ask for gigabytes).
// Such a header is refused before any decoder allocates the image it describes.
#include <cstddef>
#include <cstdint>

namespace brivel {

enum class BmpHeaderVerdict {
    NotBmp,         // no "BM" file with a header of a known size: not for this check to decide
    Plausible,      // compressed (its size cannot be told from the header), or the rows fit
    MissingPixels,  // uncompressed, and its rows need more bytes than the file has after the header
};

// `start` holds the file's first `count` bytes (54 are enough), `fileSize` is its whole length.
[[nodiscard]] BmpHeaderVerdict CheckBmpHeader(const std::uint8_t* start, std::size_t count, std::int64_t fileSize);

}  // namespace brivel
