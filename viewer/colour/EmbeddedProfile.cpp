#include "EmbeddedProfile.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace brivel {
namespace {

std::uint32_t Be16(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 8) | p[1];
}
std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

ProfileScanResult Nothing() {
    return {};
}
ProfileScanResult Found(std::vector<std::uint8_t> profile) {
    return {ProfileScan::Found, std::move(profile)};
}
// The bytes ran out: a whole file simply has no (complete) profile; a file's start may have more.
ProfileScanResult RanOut(bool wholeFile) {
    return wholeFile ? Nothing() : ProfileScanResult{ProfileScan::NeedMore, {}};
}

// ---- JPEG: APP2 segments "ICC_PROFILE\0", sequence number (1-based), count, then a piece ----

constexpr std::uint8_t kIccTag[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
constexpr std::size_t kIccOverhead = sizeof kIccTag + 2;

struct JpegPieces {
    std::array<const std::uint8_t*, 256> data{};
    std::array<std::size_t, 256> size{};
    int count = 0;     // the count the first piece announced
    bool bad = false;  // pieces that cannot belong to one profile: the chain is refused whole

    void Add(const std::uint8_t* payload, std::size_t length) {
        const int sequence = payload[12];
        const int total = payload[13];
        if (count == 0) count = total;
        if (total != count || sequence < 1 || sequence > count || data[sequence]) {
            bad = true;
            return;
        }
        data[sequence] = payload + kIccOverhead;
        size[sequence] = length - kIccOverhead;
    }

    [[nodiscard]] ProfileScanResult Assemble() const {
        if (count == 0 || bad) return Nothing();
        std::size_t total = 0;
        for (int i = 1; i <= count; ++i) {
            if (!data[i]) return Nothing();  // a piece is missing
            total += size[i];
        }
        if (total == 0 || total > kMaxProfileBytes) return Nothing();
        std::vector<std::uint8_t> profile;
        profile.reserve(total);
        for (int i = 1; i <= count; ++i) profile.insert(profile.end(), data[i], data[i] + size[i]);
        return Found(std::move(profile));
    }
};

ProfileScanResult ScanJpeg(const std::uint8_t* data, std::size_t size, bool wholeFile) {
    JpegPieces pieces;
    std::size_t pos = 2;  // after the start-of-image marker
    for (;;) {
        // Stray bytes before a marker are skipped, as decoders do, and so are fill bytes 0xFF.
        while (pos < size && data[pos] != 0xFF) ++pos;
        while (pos < size && data[pos] == 0xFF) ++pos;
        if (pos >= size) return wholeFile ? pieces.Assemble() : RanOut(false);
        const std::uint8_t marker = data[pos++];
        // The scan follows: every profile piece comes before it.
        if (marker == 0xDA || marker == 0xD9) return pieces.Assemble();
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length field
        if (size - pos < 2) return wholeFile ? pieces.Assemble() : RanOut(false);
        const std::size_t length = Be16(data + pos);
        if (length < 2) return Nothing();
        if (size - pos < length) return wholeFile ? pieces.Assemble() : RanOut(false);
        const std::uint8_t* payload = data + pos + 2;
        const std::size_t payloadLength = length - 2;
        if (marker == 0xE2 && payloadLength >= kIccOverhead &&
            std::memcmp(payload, kIccTag, sizeof kIccTag) == 0)
            pieces.Add(payload, payloadLength);
        pos += length;
    }
}

// ---- PNG: chunks up to the first image data; iCCP = name, NUL, method 0, zlib stream ----

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

std::optional<std::vector<std::uint8_t>> Inflate(const std::uint8_t* data, std::size_t size) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    std::vector<std::uint8_t> out;
    std::array<std::uint8_t, 16384> buffer;
    stream.next_in = const_cast<Bytef*>(data);
    int status = Z_OK;
    std::size_t remaining = size;
    while (status == Z_OK) {
        // zlib counts in 32 bits; feed the input in pieces it can count.
        if (stream.avail_in == 0 && remaining > 0) {
            const std::size_t piece = std::min<std::size_t>(remaining, 1u << 30);
            stream.avail_in = static_cast<uInt>(piece);
            remaining -= piece;
        }
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = buffer.size() - stream.avail_out;
        if (out.size() + produced > kMaxProfileBytes) {
            status = Z_MEM_ERROR;
            break;
        }
        out.insert(out.end(), buffer.data(), buffer.data() + produced);
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && remaining == 0)
            break;  // the stream is cut short
        if (status == Z_BUF_ERROR) status = Z_OK;
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) return std::nullopt;
    return out;
}

// The payload of an iCCP chunk: a name of 1 to 79 bytes, its NUL, the compression method (only 0,
// deflate, exists), then the compressed profile.
std::optional<std::vector<std::uint8_t>> ReadIccpChunk(const std::uint8_t* payload, std::size_t length) {
    const std::size_t nameEnd = static_cast<std::size_t>(
        std::find(payload, payload + std::min<std::size_t>(length, 80), 0) - payload);
    if (nameEnd == 0 || nameEnd >= std::min<std::size_t>(length, 80)) return std::nullopt;
    if (length - nameEnd < 2 || payload[nameEnd + 1] != 0) return std::nullopt;
    auto profile = Inflate(payload + nameEnd + 2, length - nameEnd - 2);
    // A profile states its own length in its first four bytes; one that disagrees is damaged.
    if (!profile || profile->size() < 132 || Be32(profile->data()) != profile->size()) return std::nullopt;
    return profile;
}

ProfileScanResult ScanPng(const std::uint8_t* data, std::size_t size, bool wholeFile) {
    std::size_t pos = sizeof kPngSignature;
    for (;;) {
        if (size - pos < 8) return RanOut(wholeFile);
        const std::uint32_t length = Be32(data + pos);
        const std::uint8_t* type = data + pos + 4;
        if (length > 0x7FFFFFFFu) return Nothing();
        // The profile must come before the image data.
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return Nothing();
        const std::size_t chunkBytes = std::size_t{12} + length;  // length, type, data, CRC
        if (size - pos < chunkBytes) return RanOut(wholeFile);
        if (std::memcmp(type, "iCCP", 4) == 0) {
            const std::uint8_t* payload = type + 4;
            const auto crc = static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), type, length + 4));
            // A chunk whose check sum fails is damaged and is passed over, as PNG readers do.
            if (crc == Be32(payload + length)) {
                auto profile = ReadIccpChunk(payload, length);
                return profile ? Found(std::move(*profile)) : Nothing();
            }
        }
        pos += chunkBytes;
    }
}

// ---- WebP: RIFF, "WEBP", a VP8X chunk whose flags announce a profile, then the ICCP chunk ----

constexpr std::uint8_t kWebpIccFlag = 0x20;

ProfileScanResult ScanWebp(const std::uint8_t* data, std::size_t size, bool wholeFile) {
    if (size < 12 + 8 + 10) return RanOut(wholeFile);
    if (std::memcmp(data + 12, "VP8X", 4) != 0) return Nothing();  // the simple formats carry none
    if (Le32(data + 16) < 10) return Nothing();
    if (!(data[20] & kWebpIccFlag)) return Nothing();
    // The chunks lie inside the RIFF payload, whose size the header states.
    const std::size_t riffEnd = std::size_t{8} + Le32(data + 4);
    std::size_t pos = 12;
    for (;;) {
        if (pos >= riffEnd || riffEnd - pos < 8) return Nothing();
        // A chunk passed over may end beyond the bytes at hand.
        if (pos > size || size - pos < 8) return RanOut(wholeFile);
        const std::uint8_t* fourcc = data + pos;
        const std::size_t length = Le32(data + pos + 4);
        if (length > riffEnd - pos - 8) return Nothing();  // a chunk reaching past the RIFF payload
        if (std::memcmp(fourcc, "ICCP", 4) == 0) {
            if (size - pos - 8 < length) return RanOut(wholeFile);
            if (length == 0 || length > kMaxProfileBytes) return Nothing();
            return Found(std::vector<std::uint8_t>(fourcc + 8, fourcc + 8 + length));
        }
        // The profile precedes the image data and the animation.
        for (const char* image : {"VP8 ", "VP8L", "ALPH", "ANIM", "ANMF"})
            if (std::memcmp(fourcc, image, 4) == 0) return Nothing();
        pos += 8 + length + (length & 1);  // chunks are padded to an even length
    }
}

}  // namespace

ProfileScanResult FindEmbeddedProfile(const std::uint8_t* data, std::size_t size, bool wholeFile) {
    if (!data) return Nothing();
    if (size < 12) return RanOut(wholeFile);
    if (data[0] == 0xFF && data[1] == 0xD8) return ScanJpeg(data, size, wholeFile);
    if (std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0) return ScanPng(data, size, wholeFile);
    if (std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0)
        return ScanWebp(data, size, wholeFile);
    return Nothing();
}

std::vector<std::uint8_t> ReadEmbeddedProfile(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return {};
    // A profile sits near the start; the first read is usually all it takes. The reading stops where
    // no profile could still begin.
    constexpr std::size_t kFirstRead = 64u << 10;
    constexpr std::size_t kLongestHead = 2 * kMaxProfileBytes;
    std::vector<std::uint8_t> head;
    std::size_t want = kFirstRead;
    for (;;) {
        const std::size_t had = head.size();
        head.resize(want);
        const std::size_t got = std::fread(head.data() + had, 1, want - had, file.get());
        head.resize(had + got);
        const bool wholeFile = got < want - had;
        ProfileScanResult result = FindEmbeddedProfile(head.data(), head.size(), wholeFile);
        if (result.status != ProfileScan::NeedMore) return std::move(result.profile);
        if (want >= kLongestHead) return {};
        want = std::min(want * 2, kLongestHead);
    }
}

}  // namespace brivel
