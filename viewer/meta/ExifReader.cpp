/*
 * Fills an ExifInfo from the segments that come before a JPEG's scan data, read from a file or
 * from memory through one small input interface. The marker walk hands Exif blocks and the first
 * comment segment to a single ExifReader. That reader copies a block, descends through its
 * directories recursively, and stores each known tag as it meets it, so the order of tags and
 * segments can decide which value stays. Success means that the walk reached the start of the
 * scan; on failure, fields stored earlier may remain.
 */
#include "ExifReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace brivel {
namespace {

// Caps the segments that count in one walk. Some kinds are taken off the count again, and a file
// that reaches the cap before its scan is reported as a failure.
constexpr int kMaxKeptSegments = 32;
constexpr int kMaxFillBytes = 6;
// Directories nest at most three deep in real files (IFD0 -> EXIF -> interoperability); the bound
// only has to stop a crafted chain long before the stack is at risk.
constexpr int kMaxDirectoryDepth = 32;

constexpr int kTagExifDirectory = 0x8769;
constexpr int kTagInteropDirectory = 0xA005;
constexpr int kTagGpsDirectory = 0x8825;

// Bytes per component by format code 0..12.
constexpr unsigned kFormatSize[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

// C++ leaves float-to-int conversion of out-of-range values undefined; a crafted file can hold any
// double, so clamp first (NaN reads as 0).
int TruncateToInt(double v) {
    // NaN needs its own test because it fails both comparisons below and would reach the cast.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Narrowing a double beyond float's range is undefined in C++, so such values become infinities
// explicitly.
float ToFloat(double v) {
    if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
    if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// Inches per unit for the resolution-unit tags; false for codes without a meaning (field unchanged).
bool UnitFactor(int code, float& factor) {
    // Codes 1 and 2 both count as inches. The others are a centimetre, a millimetre and a
    // micrometre in inches: 1 / 2.54 = 0.3937008 for code 3.
    switch (code) {
        case 1:
        case 2: factor = 1.0f; return true;
        case 3: factor = 0.3937008f; return true;
        case 4: factor = 0.03937008f; return true;
        case 5: factor = 0.00003937008f; return true;
        default: return false;
    }
}

// Copies at most `limit` bytes of a value, stopping at its first NUL or its end.
void CopyText(char* target, std::size_t limit, const unsigned char* value, std::size_t length) {
    // The terminator comes on top of `limit`, so `target` needs limit + 1 bytes. An empty value
    // gives an empty string.
    std::size_t n = 0;
    while (n < limit && n < length && value[n] != 0) {
        target[n] = static_cast<char>(value[n]);
        ++n;
    }
    target[n] = 0;
}

// Where the marker walk takes its bytes from: a file or a block in memory.
class ByteInput {
public:
    virtual ~ByteInput() = default;
    virtual int GetByte() = 0;  // -1 at the end
    virtual std::size_t Read(unsigned char* target, std::size_t count) = 0;
};

// Borrows the open file, which the caller closes after the walk.
class FileInput : public ByteInput {
public:
    explicit FileInput(std::FILE* file) : file_(file) {}
    int GetByte() override { return std::getc(file_); }
    std::size_t Read(unsigned char* target, std::size_t count) override {
        return std::fread(target, 1, count, file_);
    }

private:
    std::FILE* file_;
};

class MemoryInput : public ByteInput {
public:
    MemoryInput(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    int GetByte() override { return position_ < size_ ? data_[position_++] : -1; }
    std::size_t Read(unsigned char* target, std::size_t count) override {
        // `position_` never passes `size_`, so the subtraction cannot wrap. A short count tells
        // the walk that the data ran out.
        const std::size_t n = std::min(count, size_ - position_);
        if (n) std::memcpy(target, data_ + position_, n);
        position_ += n;
        return n;
    }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// 0xC4, 0xC8 and 0xCC lie inside the range but are not frame headers: they are Huffman tables, a
// reserved code and arithmetic-coding conditioning.
bool IsStartOfFrame(int marker) {
    return (marker >= 0xC0 && marker <= 0xC3) || (marker >= 0xC5 && marker <= 0xC7) ||
           (marker >= 0xC9 && marker <= 0xCB) || (marker >= 0xCD && marker <= 0xCF);
}

bool WalkMarkers(ByteInput& input, ExifInfo& info) {
    if (input.GetByte() != 0xFF || input.GetByte() != 0xD8) return false;
    ExifReader reader(info);
    int kept = 0;
    std::vector<unsigned char> block;
    while (kept < kMaxKeptSegments) {
        int marker = 0;
        // Skips up to six 0xFF bytes and takes the first other byte as the marker. At the end of
        // the input the marker is -1, and the length read that follows then fails.
        for (int fills = 0;;) {
            marker = input.GetByte();
            if (marker != 0xFF) break;
            if (++fills > kMaxFillBytes) return false;
        }
        const int high = input.GetByte();
        const int low = input.GetByte();
        if (high < 0 || low < 0) return false;
        const std::size_t length = (static_cast<std::size_t>(high) << 8) | static_cast<std::size_t>(low);
        if (length < 2) return false;
        // The two length bytes are stored at the front, so the payload starts at index 2 and
        // `length` covers the whole block.
        block.resize(length);
        block[0] = static_cast<unsigned char>(high);
        block[1] = static_cast<unsigned char>(low);
        if (input.Read(block.data() + 2, length - 2) != length - 2) return false;
        // Counted first and taken back below for 0xE0 segments, for 0xE1 segments that are not
        // Exif, and for repeated comments, so that these do not use up the limit.
        ++kept;
        if (IsStartOfFrame(marker)) continue;
        switch (marker) {
            case 0xD9:
                return false;
            case 0xDA:
                return true;
            case 0xE0:
                --kept;
                break;
            case 0xE1:
                // Six bytes are the length field and the four letters compared. The length passed
                // on still includes the two length bytes although the pointer skips them, as
                // ParseExifBlock expects. With several Exif blocks, the last one decides IsExif.
                if (length >= 6 && std::memcmp(block.data() + 2, "Exif", 4) == 0)
                    info.IsExif = reader.ParseExifBlock(block.data() + 2, length);
                else
                    --kept;
                break;
            case 0xFE:
                if (reader.commentTaken()) {
                    --kept;
                } else {
                    // Only the first comment segment is read. It replaces a user comment from an
                    // earlier Exif block, while an Exif block that comes later clears it again.
                    reader.ReadJpegComment(block.data(), length);
                    reader.setCommentTaken();
                }
                break;
            default:
                break;
        }
    }
    return false;
}

}  // namespace

// Clears `info` before opening the file, so a file that cannot be opened leaves no values from an
// earlier read.
bool ReadJpegMetadata(const std::string& path, ExifInfo& info) {
    ClearExifInfo(info);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return false;
    FileInput input(file.get());
    return WalkMarkers(input, info);
}

bool ReadJpegMetadataFromMemory(const unsigned char* data, std::size_t size, ExifInfo& info) {
    ClearExifInfo(info);
    // A null pointer counts as empty input, which fails at the first marker byte.
    MemoryInput input(data, data ? size : 0);
    return WalkMarkers(input, info);
}

unsigned ExifReader::Get16(const unsigned char* p) const {
    return motorola_ ? (unsigned{p[0]} << 8) | p[1] : (unsigned{p[1]} << 8) | p[0];
}

std::uint32_t ExifReader::Get32u(const unsigned char* p) const {
    if (motorola_)
        return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

// Reads the first component of a value as a double, in the block's byte order for integers and
// rationals. An unknown format or a value shorter than one component gives 0, so callers need no
// length check.
double ExifReader::ExifValueToNumber(const unsigned char* value, std::size_t length, int format) const {
    if (format < 0 || format > 12 || length < kFormatSize[format]) return 0;
    switch (format) {
        case 1: return value[0];
        case 3: return Get16(value);
        case 4: return Get32u(value);
        case 5:
        case 10: {
            const std::int32_t numerator = Get32s(value);
            const std::int32_t denominator = Get32s(value + 4);
            // A zero denominator reads as 0 instead of dividing; 1/125 gives 0.008.
            return denominator == 0 ? 0.0 : static_cast<double>(numerator) / denominator;
        }
        case 6: return static_cast<signed char>(value[0]);
        // The casts restore the sign: the 16-bit pattern 0xFFFF becomes -1 here, not 65535.
        case 8: return static_cast<std::int16_t>(Get16(value));
        case 9: return Get32s(value);
        case 11: {
            // Stored little-endian in either block order.
            const std::uint32_t bits = (std::uint32_t{value[3]} << 24) | (std::uint32_t{value[2]} << 16) |
                                       (std::uint32_t{value[1]} << 8) | value[0];
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        case 12: {
            std::uint64_t bits = 0;
            // Starts at the last byte, which is the most significant one in little-endian order,
            // and shifts the others in below it.
            for (int i = 7; i >= 0; --i) bits = (bits << 8) | value[i];
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
        default: return 0;  // ASCII, UNDEFINED, format 0
    }
}

// `segmentLength` is the JPEG length field, two more than the bytes at `payload`. A false result
// does not undo the resets below or the tags stored before the failure.
bool ExifReader::ParseExifBlock(const unsigned char* payload, std::size_t segmentLength) {
    info_.FlashUsed = 0;
    info_.Comments[0] = 0;
    exifImageWidth_ = 0;
    // The payload is segmentLength - 2 bytes: "Exif\0\0", then the TIFF header (8 bytes) at least.
    if (segmentLength < 2 + 14) return false;
    if (std::memcmp(payload, "Exif\0\0", 6) != 0) return false;
    // The byte order has to be settled before the first Get16 or Get32u, since both depend on
    // `motorola_`.
    if (payload[6] == 'I' && payload[7] == 'I')
        motorola_ = false;
    else if (payload[6] == 'M' && payload[7] == 'M')
        motorola_ = true;
    else
        return false;
    if (Get16(payload + 8) != 42) return false;
    const std::uint32_t firstOffset = Get32u(payload + 10);
    if (firstOffset < 8 || firstOffset > 16) return false;

    // A private copy: the user comment rule blanks trailing spaces in place.
    std::vector<unsigned char> tiff(payload + 6, payload + (segmentLength - 2));
    // `base_` points into the local copy, so it is valid only during the directory walk and is
    // reset before the copy goes away.
    base_ = tiff.data();
    length_ = tiff.size();  // segmentLength - 8
    visited_.clear();
    // The first directory is read at offset 8 whatever the header says within 8..16.
    const bool ok = ParseExifDirectory(8, 0, 0);
    base_ = nullptr;
    length_ = 0;
    if (!ok) return false;

    // Computed after the walk because the tags it needs may come in any order. 3000 pixels at 1000
    // per centimetre give 3000 * 0.3937008 / 1000, about 1.18 inches.
    if (info_.FocalPlaneXResolution != 0) {
        info_.CcdWidth = ToFloat(static_cast<double>(exifImageWidth_) * info_.FocalPlaneUnits /
                                 info_.FocalPlaneXResolution);
    }
    return true;
}

// Checks one directory, stores its tags, then follows its pointers and its link. False means a bad
// bound or format here; failures in nested directories are ignored by the caller, so only the
// first directory can make the block fail.
bool ExifReader::ParseExifDirectory(std::uint32_t offset, int parentTag, int depth, bool thumbnail) {
    if (std::uint64_t{offset} + 2 > length_) return false;
    const unsigned count = Get16(base_ + offset);
    // 64-bit arithmetic keeps the sum from wrapping. Once it passes, the 12 bytes of each entry
    // can be read without another check.
    const std::uint64_t entriesEnd = std::uint64_t{offset} + 2 + 12ull * count;
    if (entriesEnd > length_) return false;

    for (unsigned i = 0; i < count; ++i) {
        unsigned char* entry = base_ + offset + 2 + 12 * i;
        const int tag = static_cast<int>(Get16(entry));
        const int format = static_cast<int>(Get16(entry + 2));
        const std::uint32_t components = Get32u(entry + 4);
        if (format > 12) return false;
        const std::uint64_t byteCount = std::uint64_t{components} * kFormatSize[format];
        unsigned char* value = entry + 8;
        // Up to four bytes are stored in the entry itself. A longer value lies elsewhere in the
        // block, at an offset from `base_` that must be checked before use.
        if (byteCount > 4) {
            const std::uint32_t valueOffset = Get32u(entry + 8);
            if (std::uint64_t{valueOffset} + byteCount > length_) return false;
            value = base_ + valueOffset;
        }
        const std::size_t valueLength = static_cast<std::size_t>(byteCount);

        // GPS directories number their tags separately, so the parent tag picks the table. In
        // linked directories the main tags are skipped, which keeps the thumbnail's values from
        // overwriting those of the picture.
        if (parentTag == kTagGpsDirectory)
            ApplyGpsTag(tag, format, value, valueLength);
        else if (!thumbnail)
            ApplyMainTag(tag, format, value, valueLength);

        if (tag == kTagExifDirectory || tag == kTagInteropDirectory || tag == kTagGpsDirectory) {
            // The value holds at least four readable bytes: the entry's own field, or a checked
            // out-of-line value of more than four bytes.
            const std::uint32_t target = Get32u(value);
            if (target > length_) return false;
            // A target seen before is not entered again, which ends cycles, and the depth limit
            // ends long chains. Neither case counts as an error.
            if (depth + 1 < kMaxDirectoryDepth && visited_.insert(target).second)
                (void)ParseExifDirectory(target, tag, depth + 1, thumbnail);
        }
    }

    const std::uint64_t linkAt = entriesEnd;
    // The link to the next directory directly follows the entries. A block that ends before its
    // four bytes is accepted as having no link.
    if (linkAt + 4 <= length_) {
        const std::uint32_t link = Get32u(base_ + linkAt);
        if (link != 0) {
            if (link >= length_) return false;
            // Parent tag 0 and `thumbnail` set: the linked directory is still walked, but its own
            // main tags are not stored.
            if (depth + 1 < kMaxDirectoryDepth && visited_.insert(link).second)
                (void)ParseExifDirectory(link, 0, depth + 1, true);
        }
    }
    return true;
}

// `value` is writable because the user comment is trimmed in place, in the reader's own copy of
// the block.
void ExifReader::ApplyMainTag(int tag, int format, unsigned char* value, std::size_t length) {
    // ln 2 rounded to single precision, as the APEX conversions take it.
    const double ln2 = static_cast<double>(static_cast<float>(std::log(2.0)));
    auto v = [&] { return ExifValueToNumber(value, length, format); };
    switch (tag) {
        case 0x010F: CopyText(info_.CameraMake, 31, value, length); break;
        case 0x0110: CopyText(info_.CameraModel, 39, value, length); break;
        case 0x0112:
            info_.OrientationFormat = format;
            info_.Orientation = TruncateToInt(v());
            break;
        case 0x011A: info_.XResolution = ToFloat(v()); break;
        case 0x011B: info_.YResolution = ToFloat(v()); break;
        case 0x0128: {
            float factor;
            if (UnitFactor(TruncateToInt(v()), factor)) info_.ResolutionUnit = factor;
            break;
        }
        case 0x829A: info_.ExposureTime = ToFloat(v()); break;
        case 0x829D: info_.ApertureFNumber = ToFloat(v()); break;
        case 0x8827: {
            int iso = TruncateToInt(v());
            // Small numbers are taken as a factor of 200: 2 becomes ISO 400, while 50 and above
            // are kept.
            if (iso < 50) iso = TruncateToInt(iso * 200.0);
            info_.IsoEquivalent = iso;
            break;
        }
        case 0x9003: CopyText(info_.DateTaken, 19, value, length); break;
        case 0x9102: info_.CompressionLevel = TruncateToInt(v()); break;
        case 0x9201:
            // An exponent to base 2, used only while no exposure time is known: 7 gives 1/128 s. A
            // directly stored time that comes later replaces it.
            if (info_.ExposureTime == 0) {
                const double speed = std::exp(v() * ln2);
                // A very negative exponent underflows to 0, which must not be divided by.
                if (speed != 0) info_.ExposureTime = ToFloat(1.0 / speed);
            }
            break;
        case 0x9202:
        case 0x9205:
            // The f-number is 2 to the power of half the value, so 4 gives f/4. Either tag fills
            // the field only while it is still 0.
            if (info_.ApertureFNumber == 0) info_.ApertureFNumber = ToFloat(std::exp(v() * ln2 * 0.5));
            break;
        case 0x9203: info_.Brightness = ToFloat(v()); break;
        case 0x9204: info_.ExposureBias = ToFloat(v()); break;
        case 0x9206: info_.SubjectDistance = ToFloat(v()); break;
        case 0x9207: info_.MeteringMode = TruncateToInt(v()); break;
        case 0x9208: info_.LightSource = TruncateToInt(v()); break;
        // Only the low three bits count: 25 (binary 11001) gives 1, and 16 (binary 10000) gives 0.
        case 0x9209: info_.FlashUsed = (TruncateToInt(v()) & 7) ? 1 : 0; break;
        case 0x920A: info_.FocalLength = ToFloat(v()); break;
        case 0x9286: ApplyUserComment(value, length); break;
        case 0xA001: info_.ColourSpace = TruncateToInt(v()); break;
        case 0xA002:
        // Both tags feed one maximum, so the longer side is kept whichever comes first: 3000 and
        // 4000 give 4000.
        case 0xA003: exifImageWidth_ = std::max(exifImageWidth_, TruncateToInt(v())); break;
        case 0xA20E: info_.FocalPlaneXResolution = ToFloat(v()); break;
        case 0xA210: {
            float factor;
            if (UnitFactor(TruncateToInt(v()), factor)) info_.FocalPlaneUnits = factor;
            break;
        }
        case 0xA217: info_.SensingMethod = TruncateToInt(v()); break;
        case 0xA406: info_.SceneCaptureType = TruncateToInt(v()); break;
        default: break;
    }
}

void ExifReader::ApplyGpsTag(int tag, int format, const unsigned char* value, std::size_t length) {
    auto triple = [&](float* target) {
        // Components at value offsets 0, 8 and 16; one the value does not hold stays 0.
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t at = 8 * k;
            // The step of eight bytes is the size of one rational, so 48/1, 51/1, 30/1 fills 48,
            // 51 and 30. The remaining length goes along, so a component that is cut short reads
            // as 0.
            target[k] = at < length ? ToFloat(ExifValueToNumber(value + at, length - at, format)) : 0.0f;
        }
    };
    switch (tag) {
        case 1: CopyText(info_.GpsLatitudeRef, 2, value, length); break;
        case 2: triple(info_.GpsLatitude); break;
        case 3: CopyText(info_.GpsLongitudeRef, 2, value, length); break;
        case 4: triple(info_.GpsLongitude); break;
        case 5: info_.GpsAltitudeRef = TruncateToInt(ExifValueToNumber(value, length, format)); break;
        // The fraction is dropped: 123.7 is stored as 123.
        case 6: info_.GpsAltitude = TruncateToInt(ExifValueToNumber(value, length, format)); break;
        default: break;
    }
}

void ExifReader::ApplyUserComment(unsigned char* value, std::size_t length) {
    // Trailing spaces become NULs, walking back from the last byte.
    for (std::size_t a = length; a > 0; --a) {
        if (value[a - 1] != ' ') break;
        value[a - 1] = 0;
    }
    constexpr std::size_t kLimit = 199;
    if (length >= 5 && std::memcmp(value, "ASCII", 5) == 0) {
        // Looks for the text at offsets 5 to 9, past the padding of the marker. In "ASCII", three
        // NULs and "Paris", it starts at offset 8.
        for (std::size_t a = 5; a < 10 && a < length; ++a) {
            if (value[a] != 0 && value[a] != ' ') {
                CopyText(info_.Comments, kLimit, value + a, length - a);
                return;
            }
        }
        return;  // nothing but NULs and spaces after the marker: Comments unchanged
    }
    // Without the marker, the text is taken from the first byte, so a value that begins with a NUL
    // leaves Comments empty.
    CopyText(info_.Comments, kLimit, value, length);
}

void ExifReader::ReadJpegComment(const unsigned char* segment, std::size_t segmentLength) {
    // The first two bytes are the segment's length, so at most 1022 characters are stored and
    // Comments must have room for 1023 with the terminator.
    const std::size_t end = std::min<std::size_t>(segmentLength, 1024);
    std::size_t n = 0;
    for (std::size_t a = 2; a < end; ++a) {
        const unsigned char ch = segment[a];
        if (ch == '\r') {
            // A carriage return before a line feed is dropped and one on its own becomes a dot.
            // The look-ahead uses the full segment length, so a pair split by the 1024-byte limit
            // is still recognised.
            if (a + 1 < segmentLength && segment[a + 1] == '\n') continue;
            info_.Comments[n++] = '.';
        } else if (ch >= 0x20 || ch == '\n' || ch == '\t') {
            info_.Comments[n++] = static_cast<char>(ch);
        } else if (ch != 0) {
            // Other control characters show as dots, while NULs are left out altogether. Bytes
            // from 0x80 up were already copied unchanged above.
            info_.Comments[n++] = '.';
        }
    }
    info_.Comments[n] = 0;
}

}  // namespace brivel
