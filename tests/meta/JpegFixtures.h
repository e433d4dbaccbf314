#pragma once
// Small JPEG files made in the tests: pixels through TurboJPEG, EXIF blocks through a TIFF builder
// that writes either byte order, and the decoded pixels for comparing transforms.
#include <cstdint>
#include <string>
#include <vector>

namespace brivel::test {

// A width x height JPEG of a deterministic pattern with the given TurboJPEG subsampling (TJSAMP_*).
std::string MakeJpeg(int width, int height, int subsampling, bool progressive = false);

// Inserts a marker segment (marker code, payload without length bytes) right after the SOI.
std::string InsertSegment(const std::string& jpeg, int marker, const std::string& payload);

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // empty when decoding failed
};
DecodedImage DecodeJpeg(const std::string& jpeg);

// The marker codes of a JPEG's segments before the scan, in order (0xE1, 0xFE, ...).
std::vector<int> MarkersBeforeScan(const std::string& jpeg);

// One IFD entry; `data` holds the value bytes already in the block's byte order.
struct TiffEntry {
    std::uint16_t tag = 0;
    std::uint16_t format = 0;
    std::uint32_t count = 0;
    std::string data;
};

class TiffBuilder {
public:
    explicit TiffBuilder(bool motorola) : motorola_(motorola) {}

    TiffEntry Short(std::uint16_t tag, std::uint16_t value) const;
    TiffEntry Long(std::uint16_t tag, std::uint32_t value) const;
    TiffEntry Rational(std::uint16_t tag, std::int32_t numerator, std::int32_t denominator, bool isSigned = false) const;
    TiffEntry Rationals(std::uint16_t tag, const std::vector<std::pair<std::int32_t, std::int32_t>>& values) const;
    TiffEntry Ascii(std::uint16_t tag, const std::string& text) const;  // NUL appended
    TiffEntry Undefined(std::uint16_t tag, const std::string& bytes) const;

    // The APP1 payload "Exif\0\0" + TIFF header + IFD0 (+ EXIF and GPS sub-directories when their
    // lists are not empty), with `firstOffset` written in the header (the directory is always at 8).
    std::string Build(const std::vector<TiffEntry>& ifd0, const std::vector<TiffEntry>& exif = {},
                      const std::vector<TiffEntry>& gps = {}, std::uint32_t firstOffset = 8) const;

    std::string U16(std::uint32_t v) const;
    std::string U32(std::uint32_t v) const;

private:
    bool motorola_;
};

}  // namespace brivel::test
