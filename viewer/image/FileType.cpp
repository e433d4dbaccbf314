/*
 * Decides what a file is from its first eight bytes and its extension, and reads a JPEG's size
 * without decoding it. DetectFileType fetches the bytes and leaves the decision to
 * ClassifyFileStart, which tries the content first and falls back on the extension. Both size
 * probes run the same marker walk, ProbeJpeg, over a small reader interface, so a file and a
 * memory block are parsed alike. The remaining functions work on path text and the environment.
 */
#include "FileType.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "RegularFile.h"

namespace brivel {
namespace {

// Closes the stream on every way out of a function; unique_ptr does not call it for a null stream.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads `length` bytes without a bounds check, so the caller must have them; ClassifyFileStart
// ensures eight before any test runs.
bool StartsWith(const unsigned char* bytes, const char* magic, std::size_t length) {
    return std::memcmp(bytes, magic, length) == 0;
}

// The magic test chosen by the first byte: its code, or 0 when the bytes do not carry that magic.
int MagicCode(const unsigned char* b) {
    // The real codes start at 1, which leaves 0 free to mean no match and lets the caller test the
    // result as a condition.
    switch (b[0]) {
        case 0x52: return StartsWith(b, "RIF", 3) ? kTypeWebp : 0;
        case 0xFF: return (b[1] == 0xD8 && b[2] == 0xFF) ? kTypeJpeg : 0;
        case 0x47: return StartsWith(b, "GIF", 3) ? kTypeGif : 0;
        case 0x89: return StartsWith(b + 1, "PNG", 3) ? kTypePng : 0;
        case 0x42: return b[1] == 'M' ? kTypeBmp : 0;
        case 0x57: return b[1] == 0x56 ? kTypeLuraWave : 0;
        case 0x71: return StartsWith(b, "qoif", 4) ? kTypeQoi : 0;
        default: return 0;
    }
}

// Whether the extension (lower case) is the one of a content code.
bool ExtensionMatches(int code, const std::string& extension) {
    switch (code) {
        case kTypeWebp: return extension == ".webp";
        case kTypeJpeg: return extension == ".jpg" || extension == ".jpeg";
        case kTypeGif: return extension == ".gif";
        case kTypePng: return extension == ".png";
        case kTypeBmp: return extension == ".bmp";
        case kTypeLuraWave: return extension == ".lwf";
        case kTypeQoi: return extension == ".qoi";
        case kTypeVideo: return extension == ".mp4";
        default: return false;
    }
}

// No magic and no "ftyp": the extension decides, with its own content test, which by now can only
// fail, except for the formats that have none (or one that is not a first-byte magic).
int CodeFromExtension(const unsigned char* b, const std::string& extension) {
    if (extension == ".ico") return (b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0) ? kTypeIco : 0;
    if (extension == ".avif") return kTypeAvif;
    if (extension == ".mp4" || extension == ".webm") return kTypeVideo;
    // Their magic has already been looked for and not found, so the name alone is not believed:
    // text saved as "a.png" gives 0, while "a.txt" gives kTypeOther.
    static const char* const kFailing[] = {".webp", ".jpg", ".jpeg", ".gif", ".png", ".bmp", ".lwf", ".qoi"};
    for (const char* known : kFailing)
        if (extension == known) return kTypeUnknownContent;
    return kTypeOther;
}

// Sequential reading for the JPEG probe, from a file or from memory. Every read is checked.
class ByteReader {
public:
    virtual ~ByteReader() = default;
    virtual bool Byte(unsigned& value) = 0;
    virtual bool Skip(long count) = 0;
    // JPEG stores its numbers with the high byte first: 0x01 0x2C is 300. `value` is left
    // untouched when either byte is missing.
    bool Word(unsigned& value) {
        unsigned high = 0, low = 0;
        if (!Byte(high) || !Byte(low)) return false;
        value = (high << 8) | low;
        return true;
    }
};

class FileReader final : public ByteReader {
public:
    explicit FileReader(std::FILE* file) : file_(file) {}
    bool Byte(unsigned& value) override {
        // getc returns an int so that EOF stays distinct from a data byte of 0xFF.
        const int c = std::getc(file_);
        if (c == EOF) return false;
        value = static_cast<unsigned>(c);
        return true;
    }
    // Seeking past the end of a regular file succeeds, so a truncated file is noticed by the next
    // read.
    bool Skip(long count) override { return std::fseek(file_, count, SEEK_CUR) == 0; }

private:
    std::FILE* file_;
};

// Only borrows the bytes, so they must outlive the reader. The position may lie beyond the size
// after a skip, which is why Byte compares with >= before it reads.
class MemoryReader final : public ByteReader {
public:
    MemoryReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    bool Byte(unsigned& value) override {
        if (position_ >= size_) return false;
        value = data_[position_++];
        return true;
    }
    bool Skip(long count) override {
        // A seek past the end succeeds as on a file; the next read fails.
        if (count < 0 && static_cast<std::size_t>(-count) > position_) return false;
        position_ += static_cast<std::size_t>(count);
        return true;
    }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Hops from marker to marker by segment length until a frame header appears. `width` and `height`
// are written only on success, so callers must not use them after false.
bool ProbeJpeg(ByteReader& in, int& width, int& height) {
    unsigned b0 = 0, b1 = 0, byte = 0;
    if (!in.Byte(b0) || !in.Byte(b1) || b0 != 0xFF || b1 != 0xD8) return false;
    if (!in.Byte(byte)) return false;
    for (;;) {
        if (byte != 0xFF) return false;
        // Any number of 0xFF fill bytes may precede the marker code; starting with 0xFF makes the
        // loop read at least once.
        unsigned marker = 0xFF;
        while (marker == 0xFF)
            if (!in.Byte(marker)) return false;
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            unsigned h = 0, w = 0;
            // The three skipped bytes are the segment length and the sample precision; the height
            // is stored before the width.
            if (!in.Skip(3) || !in.Word(h) || !in.Word(w)) return false;
            height = static_cast<int>(h);
            width = static_cast<int>(w);
            return true;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            byte = 0xFF;  // no length: the next byte is a marker code
            continue;
        }
        // The length counts its own two bytes, which are already read: a length of 16 leaves 14 to
        // skip.
        unsigned length = 0;
        // A length below 2 would step backwards and loop for ever.
        if (!in.Word(length) || length < 2 || !in.Skip(static_cast<long>(length) - 2)) return false;
        // Tolerates zero bytes between segments; the first other byte must be 0xFF, which the top
        // of the outer loop checks.
        do {
            if (!in.Byte(byte)) return false;
        } while (byte == 0x00);
    }
}

}  // namespace

std::string ToLowerAscii(std::string text) {
    // tolower is undefined for negative values other than EOF, so bytes from 0x80 up must pass
    // through unsigned char.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string ExtensionOf(const std::string& path) {
    const auto slash = path.rfind('/');
    const auto nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = path.rfind('.');
    // A dot in a folder name ("/my.photos/out") is no extension.
    return dot == std::string::npos || dot < nameStart ? std::string() : path.substr(dot);
}

int ClassifyFileStart(const unsigned char* bytes, std::size_t count, const std::string& path) {
    // The "ftyp" test reads bytes 4 to 7, so eight is the least that can be classified.
    if (count < 8) return kTypeUnknownContent;
    const std::string extension = ToLowerAscii(ExtensionOf(path));
    // A negative code keeps what the content is while reporting the wrong name: PNG bytes in
    // "a.jpg" give -4.
    if (const int code = MagicCode(bytes)) return ExtensionMatches(code, extension) ? code : -code;
    if (StartsWith(bytes + 4, "ftyp", 4)) return extension == ".mp4" ? kTypeVideo : -kTypeVideo;
    return CodeFromExtension(bytes, extension);
}

int DetectFileType(const std::string& path, std::int64_t* size) {
    if (size) *size = 0;
    // Folders, FIFOs and devices are unreadable as images: a folder would report a size of 2^63 - 1
    // and a FIFO would hold the caller until someone writes to it.
    const int fd = OpenRegularFile(path);
    if (fd < 0) return kTypeUnreadable;
    unsigned char bytes[8] = {};
    std::size_t got = 0;
    // read may deliver fewer bytes than asked for, so it repeats until all eight are there, the
    // file ends or an error occurs.
    while (got < sizeof bytes) {
        const ssize_t n = ::read(fd, bytes + got, sizeof bytes - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    int code = ClassifyFileStart(bytes, got, path);
    if (size) {
        // Asking the open descriptor rather than the path ties the size to the same file the bytes
        // came from, even if the path is replaced meanwhile.
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_size > 0) *size = info.st_size;
        // Replaces the kTypeUnknownContent that zero bytes gave above. Without `size` an empty
        // file keeps that code. A failed fstat also leaves the size at 0 and ends here.
        if (*size == 0) code = kTypeEmpty;
    }
    ::close(fd);
    return code;
}

// Negative codes share the name of their content, so PNG bytes in "a.jpg" are called "PNG". Codes
// not listed fall through to the extension, in the case the path has.
std::string FileTypeName(const std::string& path, int code) {
    switch (code) {
        case kTypeWebp: case -kTypeWebp: return "WEBP";
        case kTypeJpeg: case -kTypeJpeg: return "JPG";
        case kTypeGif: case -kTypeGif: return "GIF";
        case kTypePng: case -kTypePng: return "PNG";
        case kTypeBmp: case -kTypeBmp: return "BMP";
        case kTypeLuraWave: case -kTypeLuraWave: return "LWF";
        case kTypeAvif: return "AVIF";
        case kTypeQoi: return "QOI";
        case kTypeVideo: return "MP4";
        default: break;
    }
    const std::string extension = ExtensionOf(path);
    return extension.empty() ? std::string("Unknown") : extension.substr(1);
}

bool ProbeJpegSize(const std::string& path, int& width, int& height) {
    File file(OpenRegularFileStream(path));
    if (!file) return false;
    FileReader reader(file.get());
    return ProbeJpeg(reader, width, height);
}

bool ProbeJpegSizeInMemory(const unsigned char* data, std::size_t size, int& width, int& height) {
    MemoryReader reader(data, size);
    return ProbeJpeg(reader, width, height);
}

// Goes by the name alone and does not open the file.
bool IsVideoExtension(const std::string& path) {
    const std::string extension = ToLowerAscii(ExtensionOf(path));
    return extension == ".mp4" || extension == ".webm";
}

std::string GetTempFolder() {
    if (const char* trace = std::getenv("TMP_TRACE")) return std::string(trace) + "/";
    const char* system = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, which also keeps back() below from being called on an empty
    // string.
    std::string folder = (system && *system) ? system : "/tmp";
    if (folder.back() != '/') folder += '/';
    return folder;
}

// An empty `path` still gets the separator, so the part "a" becomes "/a".
std::string AppendPathPart(const std::string& path, const std::string& part) {
    if (!path.empty() && path.back() == '/') return path + part;
    return path + "/" + part;
}

std::string FolderOfPath(const std::string& path) {
    const auto last = path.rfind('/');
    // Without a slash the whole text comes back, not an empty folder.
    if (last == std::string::npos) return path;
    // The first and last slash coincide when there is just one, and then it is kept: "/a.png"
    // gives "/", while "/pics/a.png" gives "/pics".
    if (last == path.find('/')) return path.substr(0, last + 1);
    return path.substr(0, last);
}

}  // namespace brivel
