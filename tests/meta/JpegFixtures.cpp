/*
 * Makes JPEG data in memory for the tests and takes it apart again. MakeJpeg compresses a computed
 * pattern, and InsertSegment adds segments to the result, among them the EXIF payload that
 * TiffBuilder::Build produces. DecodeJpeg and MarkersBeforeScan go the other way and return pixels
 * and segment order. The entry helpers of TiffBuilder encode values in the byte order fixed at
 * construction, so entries must go to a Build of the same order.
 */
#include "JpegFixtures.h"

#include <turbojpeg.h>

#include <memory>
#include <stdexcept>

namespace brivel::test {

std::string MakeJpeg(int width, int height, int subsampling, bool progressive) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // The ramp reaches 255 in the last column, hence the division by width - 1; a width of
            // 1 divides by 1 instead of 0. The rows below work the same way.
            p[0] = static_cast<unsigned char>(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = static_cast<unsigned char>(y * 255 / (height > 1 ? height - 1 : 1));
            // Blue is constant in tiles of 7 x 5 pixels: x = 14, y = 5 gives (2 ^ 1) * 37 = 111.
            // Larger products wrap at 256.
            p[2] = static_cast<unsigned char>(((x / 7) ^ (y / 5)) * 37);
        }
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int flags = progressive ? TJFLAG_PROGRESSIVE : 0;
    const int status = tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, subsampling, 90, flags);
    tjDestroy(handle);
    if (status != 0) throw std::runtime_error("tjCompress2 failed");
    // The bytes are copied because TurboJPEG allocated `out`, which has to go back through tjFree.
    std::string jpeg(reinterpret_cast<char*>(out), size);
    tjFree(out);
    return jpeg;
}

std::string InsertSegment(const std::string& jpeg, int marker, const std::string& payload) {
    // A segment's length counts its own two bytes but not the marker: "first" gives 7, written
    // high byte first as 00 07. The field has 16 bits, so a payload may hold at most 65533 bytes.
    const std::size_t length = payload.size() + 2;
    std::string segment;
    segment += static_cast<char>(0xFF);
    segment += static_cast<char>(marker);
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    segment += payload;
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

// Callers must test `rgb`, not the size: when the header is read but decoding fails, width and
// height stay set while the pixels are cleared.
DecodedImage DecodeJpeg(const std::string& jpeg) {
    DecodedImage image;
    tjhandle handle = tjInitDecompress();
    const auto* data = reinterpret_cast<const unsigned char*>(jpeg.data());
    int subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle, data, jpeg.size(), &image.width, &image.height, &subsampling, &colourspace) == 0) {
        image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
        if (tjDecompress2(handle, data, jpeg.size(), image.rgb.data(), image.width, 0, image.height, TJPF_RGB, 0) != 0)
            image.rgb.clear();
    }
    tjDestroy(handle);
    return image;
}

std::vector<int> MarkersBeforeScan(const std::string& jpeg) {
    std::vector<int> markers;
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[at]) == 0xFF) {
        const int marker = static_cast<unsigned char>(jpeg[at + 1]);
        if (marker == 0xDA) break;
        markers.push_back(marker);
        const std::size_t length =
            (static_cast<std::size_t>(static_cast<unsigned char>(jpeg[at + 2])) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
        // The length leaves out the two marker bytes, so they are added here: a length of 7 moves
        // on by 9.
        at += 2 + length;
    }
    return markers;
}

// 0x0112 becomes 12 01 in Intel order and 01 12 in Motorola order. Bits above the lowest 16 are
// lost.
std::string TiffBuilder::U16(std::uint32_t v) const {
    std::string s(2, '\0');
    s[motorola_ ? 0 : 1] = static_cast<char>(v >> 8);
    s[motorola_ ? 1 : 0] = static_cast<char>(v & 0xFF);
    return s;
}

std::string TiffBuilder::U32(std::uint32_t v) const {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[motorola_ ? 3 - i : i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

TiffEntry TiffBuilder::Short(std::uint16_t tag, std::uint16_t value) const { return {tag, 3, 1, U16(value)}; }
TiffEntry TiffBuilder::Long(std::uint16_t tag, std::uint32_t value) const { return {tag, 4, 1, U32(value)}; }
TiffEntry TiffBuilder::Rational(std::uint16_t tag, std::int32_t numerator, std::int32_t denominator, bool isSigned) const {
    return {tag, static_cast<std::uint16_t>(isSigned ? 10 : 5), 1,
            U32(static_cast<std::uint32_t>(numerator)) + U32(static_cast<std::uint32_t>(denominator))};
}
TiffEntry TiffBuilder::Rationals(std::uint16_t tag, const std::vector<std::pair<std::int32_t, std::int32_t>>& values) const {
    // The count is the number of rationals, not bytes: three pairs give count 3 and 24 bytes of
    // data.
    TiffEntry entry{tag, 5, static_cast<std::uint32_t>(values.size()), {}};
    for (const auto& [n, d] : values)
        entry.data += U32(static_cast<std::uint32_t>(n)) + U32(static_cast<std::uint32_t>(d));
    return entry;
}
TiffEntry TiffBuilder::Ascii(std::uint16_t tag, const std::string& text) const {
    return {tag, 2, static_cast<std::uint32_t>(text.size() + 1), text + std::string(1, '\0')};
}
TiffEntry TiffBuilder::Undefined(std::uint16_t tag, const std::string& bytes) const {
    return {tag, 7, static_cast<std::uint32_t>(bytes.size()), bytes};
}

std::string TiffBuilder::Build(const std::vector<TiffEntry>& ifd0In, const std::vector<TiffEntry>& exif,
                               const std::vector<TiffEntry>& gps, std::uint32_t firstOffset) const {
    std::vector<TiffEntry> ifd0 = ifd0In;
    auto ifdSize = [](std::size_t n) { return static_cast<std::uint32_t>(2 + 12 * n + 4); };
    // The links to the sub-directories are entries of IFD0 too and must be counted before the
    // offsets are computed. With one IFD0 entry and one EXIF entry, IFD0 takes 2 + 24 + 4 = 30
    // bytes, so EXIF starts at 38 and the values at 56.
    const std::size_t ifd0Count = ifd0.size() + (exif.empty() ? 0 : 1) + (gps.empty() ? 0 : 1);
    const std::uint32_t exifAt = 8 + ifdSize(ifd0Count);
    const std::uint32_t gpsAt = exifAt + (exif.empty() ? 0 : ifdSize(exif.size()));
    std::uint32_t dataAt = gpsAt + (gps.empty() ? 0 : ifdSize(gps.size()));
    if (!exif.empty()) ifd0.push_back(Long(0x8769, exifAt));
    if (!gps.empty()) ifd0.push_back(Long(0x8825, gpsAt));

    std::string data;
    auto writeIfd = [&](const std::vector<TiffEntry>& entries) {
        std::string out = U16(static_cast<std::uint32_t>(entries.size()));
        for (const TiffEntry& e : entries) {
            out += U16(e.tag) + U16(e.format) + U32(e.count);
            // Values of up to four bytes sit in the entry itself, left-aligned in both orders.
            // Longer ones go to the shared data area, and their offset is taken before the append.
            if (e.data.size() <= 4) {
                out += e.data + std::string(4 - e.data.size(), '\0');
            } else {
                out += U32(dataAt + static_cast<std::uint32_t>(data.size()));
                data += e.data;
            }
        }
        return out + U32(0);
    };
    std::string tiff = motorola_ ? "MM" : "II";
    tiff += U16(42) + U32(firstOffset);
    // The directories must be written in the order used for exifAt and gpsAt, with the data last,
    // or the stored offsets point to the wrong place.
    tiff += writeIfd(ifd0);
    if (!exif.empty()) tiff += writeIfd(exif);
    if (!gps.empty()) tiff += writeIfd(gps);
    tiff += data;
    // The prefix is added last because TIFF offsets count from the byte order mark, not from the
    // start of the payload.
    return std::string("Exif\0\0", 6) + tiff;
}

}  // namespace brivel::test
