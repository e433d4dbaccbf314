/*
 * Walks the segments of a JPEG in place up to the scan and sets each orientation entry it reaches
 * in the Exif blocks to 1. The outer walk finds and checks a block's TIFF header, then a TiffBlock
 * follows its directories recursively. Malformed data ends the walk at that level, while changes
 * made before it stay in the buffer and in the count.
 */
#include "ExifOrientation.h"

#include <cstdint>
#include <cstring>
#include <set>

namespace brivel {
namespace {

// Bytes per component, indexed by the TIFF format code; code 0 has no size.
constexpr unsigned kFormatSize[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
constexpr int kMaxDepth = 32;

// One EXIF block's TIFF bytes; every access is checked against its length, as in the reader.
class TiffBlock {
public:
    // `base` must point at the TIFF header, because the offsets in the block count from there. The
    // bytes are borrowed and modified in place.
    TiffBlock(unsigned char* base, std::size_t length, bool motorola)
        : base_(base), length_(length), motorola_(motorola) {}

    int ResetFrom(std::uint32_t offset, bool gps, int depth) {
        // Offsets are widened to 64 bits before adding, so one near the 32-bit limit cannot wrap
        // round and pass the check.
        if (std::uint64_t{offset} + 2 > length_) return 0;
        const unsigned count = Get16(base_ + offset);
        // A 2-byte count is followed by 12 bytes per entry: three entries at offset 8 end at 8 + 2
        // + 36 = 46.
        const std::uint64_t entriesEnd = std::uint64_t{offset} + 2 + 12ull * count;
        if (entriesEnd > length_) return 0;
        int changed = 0;
        for (unsigned i = 0; i < count; ++i) {
            unsigned char* entry = base_ + offset + 2 + 12 * i;
            const unsigned tag = Get16(entry);
            const unsigned format = Get16(entry + 2);
            if (format > 12) return changed;
            const std::uint64_t byteCount = std::uint64_t{Get32(entry + 4)} * kFormatSize[format];
            unsigned char* value = entry + 8;
            // Values of up to four bytes sit in the entry itself; for a longer one the field holds
            // its offset from `base_`.
            if (byteCount > 4) {
                const std::uint32_t at = Get32(entry + 8);
                if (std::uint64_t{at} + byteCount > length_) return changed;
                value = base_ + at;
            }
            // The size test demands at least one whole component, so SetToOne never writes past
            // the value. Tag numbers mean something else inside a GPS directory, hence the `gps`
            // test.
            if (tag == 0x0112 && !gps && byteCount >= kFormatSize[format] && format != 0)
                changed += SetToOne(value, format);
            if (tag == 0x8769 || tag == 0xA005 || tag == 0x8825) {
                const std::uint32_t target = Get32(value);
                if (target > length_) return changed;
                // A target offset is followed at most once per block, so directories that point at
                // each other cannot recurse for ever. The depth limit bounds a long chain of
                // distinct ones.
                if (depth + 1 < kMaxDepth && visited_.insert(target).second)
                    changed += ResetFrom(target, tag == 0x8825, depth + 1);
            }
        }
        // The directories chained after IFD0 belong to the thumbnail, which the transform does not
        // turn; its orientation stays as it is, and the reader does not look at it.
        return changed;
    }

private:
    [[nodiscard]] unsigned Get16(const unsigned char* p) const {
        return motorola_ ? (unsigned{p[0]} << 8) | p[1] : (unsigned{p[1]} << 8) | p[0];
    }
    [[nodiscard]] std::uint32_t Get32(const unsigned char* p) const {
        if (motorola_)
            return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
        return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    }
    // Writes the low `bytes` bytes of `v` in the given order: 1 in two bytes becomes 00 01
    // big-endian and 01 00 little-endian.
    void Put(unsigned char* p, std::uint64_t v, int bytes, bool bigEndian) const {
        for (int i = 0; i < bytes; ++i) {
            const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
            p[i] = static_cast<unsigned char>(v >> shift);
        }
    }

    // Writes the number 1 in the entry's own format; returns 1 when a byte changed.
    int SetToOne(unsigned char* value, unsigned format) {
        unsigned char before[8];
        const unsigned size = kFormatSize[format];
        std::memcpy(before, value, size);
        switch (format) {
            case 1: case 6: value[0] = 1; break;
            case 3: case 8: Put(value, 1, 2, motorola_); break;
            case 4: case 9: Put(value, 1, 4, motorola_); break;
            // A rational is a numerator and a denominator of four bytes each, so it is written as
            // 1/1.
            case 5: case 10:
                Put(value, 1, 4, motorola_);
                Put(value + 4, 1, 4, motorola_);
                break;
            case 11: {  // the reader takes FLOAT and DOUBLE little-endian in either order
                const float one = 1.0f;
                std::uint32_t bits;
                std::memcpy(&bits, &one, 4);
                Put(value, bits, 4, false);
                break;
            }
            case 12: {
                const double one = 1.0;
                std::uint64_t bits;
                std::memcpy(&bits, &one, 8);
                Put(value, bits, 8, false);
                break;
            }
            default: return 0;  // ASCII and UNDEFINED hold no number
        }
        // Comparing with the saved bytes keeps an entry that already said 1 out of the count.
        return std::memcmp(before, value, size) != 0 ? 1 : 0;
    }

    unsigned char* base_;
    std::size_t length_;
    bool motorola_;
    std::set<std::uint32_t> visited_;
};

// These markers stand alone. Reading a length after one would take the bytes of the next marker
// for a size.
bool HasNoLength(unsigned marker) { return marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7); }

}  // namespace

int ResetExifOrientation(unsigned char* jpeg, std::size_t size) {
    if (!jpeg || size < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return 0;
    int changed = 0;
    std::size_t at = 2;
    while (at < size) {
        // A segment has to start with 0xFF; the loop after this also skips repeated 0xFF fill
        // bytes.
        if (jpeg[at] != 0xFF) return changed;
        while (at < size && jpeg[at] == 0xFF) ++at;
        if (at >= size) return changed;
        const unsigned marker = jpeg[at++];
        // Start of scan or end of image: entropy-coded data follows the former, which cannot be
        // walked as segments.
        if (marker == 0xDA || marker == 0xD9) return changed;
        if (HasNoLength(marker)) continue;
        if (at + 2 > size) return changed;
        const std::size_t length = (std::size_t{jpeg[at]} << 8) | jpeg[at + 1];
        if (length < 2 || at + length > size) return changed;
        unsigned char* payload = jpeg + at + 2;
        const std::size_t payloadSize = length - 2;
        // Fourteen bytes are the six of the identifier and the eight of the TIFF header, which are
        // read below without further checks.
        if (marker == 0xE1 && payloadSize >= 14 && std::memcmp(payload, "Exif\0\0", 6) == 0) {
            unsigned char* tiff = payload + 6;
            const bool motorola = tiff[0] == 'M' && tiff[1] == 'M';
            if (motorola || (tiff[0] == 'I' && tiff[1] == 'I')) {
                const std::size_t tiffLength = payloadSize - 6;
                auto get = [&](std::size_t i) { return std::uint32_t{tiff[i]}; };
                const std::uint32_t magic = motorola ? (get(2) << 8 | get(3)) : (get(3) << 8 | get(2));
                const std::uint32_t first = motorola ? (get(4) << 24 | get(5) << 16 | get(6) << 8 | get(7))
                                                     : (get(7) << 24 | get(6) << 16 | get(5) << 8 | get(4));
                if (magic == 42 && first >= 8 && first < tiffLength) {
                    TiffBlock block(tiff, tiffLength, motorola);
                    changed += block.ResetFrom(first, false, 0);
                }
            }
        }
        // `at` stands on the length field and the length includes its own two bytes, so this lands
        // on the next marker: 4 + 16 = 20.
        at += length;
    }
    return changed;
}

}  // namespace brivel
