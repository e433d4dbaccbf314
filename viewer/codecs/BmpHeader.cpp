#include "BmpHeader.h"

namespace brivel {
namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kRgb = 0;        // BI_RGB: rows stored as they are
constexpr std::uint32_t kBitFields = 3;  // BI_BITFIELDS: the same rows, with colour masks
constexpr std::uint32_t kAlphaBitFields = 6;

std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

BmpHeaderVerdict CheckBmpHeader(const std::uint8_t* start, std::size_t count, std::int64_t fileSize) {
    if (!start || count < kFileHeaderBytes + 4 || start[0] != 'B' || start[1] != 'M') return BmpHeaderVerdict::NotBmp;
    const std::uint32_t infoBytes = Le32(start + kFileHeaderBytes);
    // The OS/2 core header (12 bytes) has 16-bit sizes; the Windows headers (40 to 124 bytes) 32-bit ones.
    long long width = 0, height = 0;
    std::uint32_t bitCount = 0, compression = kRgb;
    const std::uint8_t* info = start + kFileHeaderBytes;
    if (infoBytes == 12 && count >= kFileHeaderBytes + 12) {
        width = Le16(info + 4);
        height = Le16(info + 6);
        bitCount = Le16(info + 10);
    } else if (infoBytes >= 40 && infoBytes <= 124 && count >= kFileHeaderBytes + 20) {
        width = static_cast<std::int32_t>(Le32(info + 4));
        height = static_cast<std::int32_t>(Le32(info + 8));
        bitCount = Le16(info + 14);
        compression = Le32(info + 16);
    } else {
        return BmpHeaderVerdict::NotBmp;
    }
    if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
        return BmpHeaderVerdict::Plausible;
    if (height < 0) height = -height;  // top-down rows
    if (width <= 0 || height <= 0 || bitCount == 0 || bitCount > 64) return BmpHeaderVerdict::Plausible;
    const std::uint32_t dataOffset = Le32(start + 10);
    // Each row is padded to whole 32-bit words. A width below 2^31 and at most 64 bits per pixel keep
    // the row below 2^38 bytes; the height is compared by a division, so nothing overflows.
    const long long rowBytes = (width * bitCount + 31) / 32 * 4;
    const long long available = fileSize - static_cast<long long>(dataOffset);
    if (available <= 0 || rowBytes > available) return BmpHeaderVerdict::MissingPixels;
    if (height > available / rowBytes) return BmpHeaderVerdict::MissingPixels;
    return BmpHeaderVerdict::Plausible;
}

}  // namespace brivel
