/*
 * Turns one still picture file into pixels with their facts, profile and file identity, or tells
 * why it could not. DecodeStillFile passes the path to a decode worker, while DecodeStillFileHere
 * does the work in the calling process: it opens the file, picks a decoder from the first bytes,
 * reads the whole content into memory and decodes from there. Its checks and reads after the open
 * share one descriptor, so replacing the path midway cannot mix two files.
 */
#include "StillDecode.h"

#include "BgraCodec.h"
#include "EmbeddedProfile.h"
#include "ExifReader.h"
#include "FileType.h"
#include "IcoCodec.h"
#include "ImageLoader.h"
#include "JpegCodec.h"
#include "PngCodec.h"
#include "QoiCodec.h"
#include "RemoteDecode.h"
#include "WebpCodec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace brivel {
namespace {

// Times become one nanosecond count: 5 s and 7 ns give 5000000007. The cast comes before the
// multiplication so that the product is computed in 64 bits.
FileIdentity IdentityFromStat(const struct stat& info) {
    FileIdentity identity;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    identity.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    identity.changedNs = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return identity;
}

// Closes the descriptor on each return path; a negative one, from a failed open, is left alone.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) close(fd);
    }
};

// Loops because pread may deliver less than asked: 6 of 10 bytes, then 4 from offset + 6. End of
// file counts as failure, so a file that shrank is not taken as complete.
bool ReadAt(int fd, std::uint8_t* into, std::size_t count, std::size_t offset) {
    while (count > 0) {
        const ssize_t got = pread(fd, into, count, static_cast<off_t>(offset));
        if (got <= 0) return false;
        into += got;
        offset += static_cast<std::size_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

bool IsJpegCode(int code) {
    return code == kTypeJpeg || code == -kTypeJpeg;
}

// A null flag means the caller cannot cancel.
bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel && cancel->load(std::memory_order_relaxed);
}

// Only the JPEG decoder is given `cancel`; the others run to their end once started.
PixelImage Decode(StillDecoder decoder, const std::vector<std::uint8_t>& bytes, StillImage& image,
                  const std::atomic<bool>* cancel, bool& animated) {
    animated = false;
    switch (decoder) {
        case StillDecoder::Jpeg:
            return DecodeJpeg(bytes.data(), bytes.size(), image.facts, cancel);
        case StillDecoder::Png:
            return DecodePng(bytes.data(), bytes.size(), image.facts);
        case StillDecoder::Webp:
            return DecodeWebpStill(bytes.data(), bytes.size(), image.facts, animated);
        case StillDecoder::Qoi:
            return DecodeQoi(bytes.data(), bytes.size());
        case StillDecoder::Ico:
            return DecodeIco(bytes.data(), bytes.size());
        case StillDecoder::Bgra: {
            bool varying = false;
            PixelImage decoded = DecodeBgra(bytes.data(), bytes.size(), &varying);
            // The file loader sets the flag for varying alpha and never clears it.
            if (!decoded.IsNull() && varying) image.facts.hasAlpha = 1;
            return decoded;
        }
        case StillDecoder::None:
            break;
    }
    return {};
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return IdentityFromStat(info);
}

StillOutcome DecodeStillFileHere(const std::string& path, StillImage& image, const std::atomic<bool>* cancel) {
    FdCloser file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return StillOutcome::OnDemand;
    struct stat before {};
    if (fstat(file.fd, &before) != 0 || !S_ISREG(before.st_mode) || before.st_size <= 0)
        return StillOutcome::OnDemand;
    const auto size = static_cast<std::size_t>(before.st_size);

    // The type from the first bytes, as the view's detection reads them.
    unsigned char start[8] = {};
    // A 5-byte file is classified by 5 bytes, never by the zeros behind them.
    const std::size_t startBytes = size < sizeof start ? size : sizeof start;
    if (!ReadAt(file.fd, start, startBytes, 0)) return StillOutcome::OnDemand;
    const int code = ClassifyFileStart(start, startBytes, path);
    const StillDecoder decoder = ViewStillDecoderFor(code, path);
    if (decoder == StillDecoder::None) return StillOutcome::OnDemand;

    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return StillOutcome::OnDemand;
    }
    if (!ReadAt(file.fd, bytes.data(), size, 0)) return StillOutcome::OnDemand;
    // The buffer was sized by the first fstat, so the identity must still match or the bytes may
    // be a mix of old and new content.
    struct stat after {};
    if (fstat(file.fd, &after) != 0 || !(IdentityFromStat(after) == IdentityFromStat(before)))
        return StillOutcome::OnDemand;  // written to while it was read
    if (Cancelled(cancel)) return StillOutcome::Cancelled;

    bool animated = false;
    PixelImage decoded = Decode(decoder, bytes, image, cancel, animated);
    // A null picture means either a stopped or a failed decode; asking the flag again tells them
    // apart.
    if (decoded.IsNull()) return Cancelled(cancel) ? StillOutcome::Cancelled : StillOutcome::OnDemand;
    // The fields from here on are filled only after success, but a failed decode may already have
    // changed image.facts.
    image.pixels.reset(decoded.pixels);
    image.width = decoded.width;
    image.height = decoded.height;
    image.typeCode = code;
    image.fileSize = before.st_size;
    image.identity = IdentityFromStat(before);
    // Cleared for every type, so that a reused image keeps no EXIF data from an earlier file.
    ClearExifInfo(image.exif);
    if (IsJpegCode(code)) ReadJpegMetadataFromMemory(bytes.data(), bytes.size(), image.exif);
    ProfileScanResult profile = FindEmbeddedProfile(bytes.data(), bytes.size(), true);
    image.profile = std::move(profile.profile);
    return StillOutcome::Decoded;
}

StillOutcome DecodeStillFile(const std::string& path, StillImage& image, const std::atomic<bool>* cancel) {
    return DecodeStillFileInWorker(path, image, cancel);
}

}  // namespace brivel
