#pragma once
// What a file is, from its first eight bytes and its extension, and a few path helpers.
#include <cstdint>
#include <string>

namespace brivel {

// Positive when content and extension agree, negative when the content is recognised but the
// extension says otherwise; see DetectFileType.
enum FileTypeCode : int {
    kTypeUnknownContent = 0,  // shorter than 8 bytes, or the extension's own content test failed
    kTypeWebp = 1,
    kTypeJpeg = 2,
    kTypeGif = 3,
    kTypePng = 4,
    kTypeBmp = 5,
    kTypeOther = 6,       // no magic, no "ftyp", an extension of none of the formats above
    kTypeUnreadable = 7,  // cannot be opened for reading
    kTypeEmpty = 8,       // empty (only reported when the size is asked for)
    kTypeIco = 9,
    kTypeLuraWave = 10,
    kTypeAvif = 11,
    kTypeQoi = 12,
    kTypeVideo = 13,
};

// Classifies a file: first the magic bytes (selected by byte 0), then "ftyp" at bytes 4-7, then the
// extension with its own content test. When `size` is given it receives the file's length (0 when it
// cannot be opened), and an empty file gives kTypeEmpty. Anything but a regular file (a folder, a
// FIFO, a device) gives kTypeUnreadable.
[[nodiscard]] int DetectFileType(const std::string& path, std::int64_t* size = nullptr);

// The same classification of bytes already in memory (at least the first 8 bytes of the file).
[[nodiscard]] int ClassifyFileStart(const unsigned char* bytes, std::size_t count, const std::string& path);

// "WEBP", "JPG", ... for the recognised codes; otherwise the path's extension without its dot, or
// "Unknown" when the path has no dot.
[[nodiscard]] std::string FileTypeName(const std::string& path, int code);

// The width and height from a JPEG's first baseline, extended or progressive frame header.
[[nodiscard]] bool ProbeJpegSize(const std::string& path, int& width, int& height);
// The same on bytes in memory.
[[nodiscard]] bool ProbeJpegSizeInMemory(const unsigned char* data, std::size_t size, int& width, int& height);

// The text from the last "." of the file name ("" when the name has none; a dot in a folder name does
// not count), as the dispatchers compare it.
[[nodiscard]] std::string ExtensionOf(const std::string& path);
[[nodiscard]] std::string ToLowerAscii(std::string text);

// ".mp4" or ".webm" in any case.
[[nodiscard]] bool IsVideoExtension(const std::string& path);

// The folder for temporary files, ending with "/": $TMP_TRACE + "/" when that is set, else the
// system's temporary folder ($TMPDIR or /tmp) with a "/".
[[nodiscard]] std::string GetTempFolder();

// path + "/" + part, without doubling a separator the path already ends with.
[[nodiscard]] std::string AppendPathPart(const std::string& path, const std::string& part);

// The path cut at its last "/"; when that is the first character ("/file"), the "/" stays.
[[nodiscard]] std::string FolderOfPath(const std::string& path);

}  // namespace brivel
