#pragma once
// The EXIF reader: walks a JPEG's marker segments up to the start of the scan, decodes every APP1
// segment that holds an EXIF block (both byte orders, IFD0 and its chain, the EXIF, interoperability
// and GPS sub-directories) and takes the text of the first COM segment. Everything goes into one
// `ExifInfo`; nothing is written, no pixel is touched, no failure is reported beyond the result.
//
// Every offset and count read from the file is checked against the segment it came from: a value is
// never read outside its segment, and directory links that loop are not followed twice.
#include "ExifInfo.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace brivel {

// Clears `info`, then reads the file. True when the walk reached the start-of-scan segment; callers
// look at `IsExif` and at the fields rather than at the result.
bool ReadJpegMetadata(const std::string& path, ExifInfo& info);

// The same walk over a whole file already in memory.
bool ReadJpegMetadataFromMemory(const unsigned char* data, std::size_t size, ExifInfo& info);

// The state of one reading. Public so that the directory walker can be tested and fuzzed directly.
class ExifReader {
public:
    explicit ExifReader(ExifInfo& info) : info_(info) {}

    // One APP1 payload (the bytes after the two length bytes) of a segment whose length field is
    // `segmentLength` (so the payload holds segmentLength - 2 bytes). Its result becomes IsExif.
    bool ParseExifBlock(const unsigned char* payload, std::size_t segmentLength);

    // One COM segment: `segment` starts with the two length bytes, `segmentLength` bytes in all.
    void ReadJpegComment(const unsigned char* segment, std::size_t segmentLength);

    // The first component of a value of `length` bytes in the given format (0 when the value holds
    // fewer bytes than one component needs).
    [[nodiscard]] double ExifValueToNumber(const unsigned char* value, std::size_t length, int format) const;

    [[nodiscard]] bool commentTaken() const { return commentTaken_; }
    void setCommentTaken() { commentTaken_ = true; }

private:
    // One directory at `offset` from the TIFF header, within a block of length_ bytes. The directories
    // chained after IFD0 describe the embedded thumbnail: they are walked (and their links followed)
    // but their tags do not overwrite the main image's.
    bool ParseExifDirectory(std::uint32_t offset, int parentTag, int depth, bool thumbnail = false);
    void ApplyMainTag(int tag, int format, unsigned char* value, std::size_t length);
    void ApplyGpsTag(int tag, int format, const unsigned char* value, std::size_t length);
    void ApplyUserComment(unsigned char* value, std::size_t length);

    [[nodiscard]] unsigned Get16(const unsigned char* p) const;
    [[nodiscard]] std::uint32_t Get32u(const unsigned char* p) const;
    [[nodiscard]] std::int32_t Get32s(const unsigned char* p) const { return static_cast<std::int32_t>(Get32u(p)); }

    ExifInfo& info_;
    bool motorola_ = false;       // byte order of the current block
    int exifImageWidth_ = 0;      // larger of PixelXDimension and PixelYDimension, per block
    bool commentTaken_ = false;
    unsigned char* base_ = nullptr;  // first byte of the TIFF header of the current block
    std::size_t length_ = 0;         // TIFF bytes present in the current block
    std::set<std::uint32_t> visited_;  // directories already read in the current block
};

}  // namespace brivel
