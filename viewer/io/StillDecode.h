#pragma once
// A still image decoded for the view away from the user-interface thread: everything the view's own
// load of the file would give (pixels, the decoders' side information, the JPEG metadata, the type
// code and the file size) plus the embedded colour profile, from one read of the file. Files that
// animate, or whose load needs the plug-ins or an outside component, are left to the view's own load.
#include "DecodeFacts.h"
#include "ExifInfo.h"
#include "PixelImage.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brivel {

// What tells that a file is still the one that was read: a replaced file has another inode, a
// rewritten one another size or time stamps.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Nothing when the file cannot be examined.
[[nodiscard]] std::optional<FileIdentity> IdentityOf(const std::string& path);

struct StillImage {
    PixelBuffer pixels;  // owned until someone takes it
    int width = 0;
    int height = 0;
    DecodeFacts facts = DecodeFacts::Unwritten();  // only what the decoder wrote
    ExifInfo exif{};  // read for JPEG type codes, cleared for every other file, as the view does
    std::vector<std::uint8_t> profile;  // the embedded colour profile, empty when there is none
    int typeCode = 0;
    std::int64_t fileSize = 0;
    FileIdentity identity;  // of the bytes that were decoded
};

enum class StillOutcome {
    Decoded,    // `image` holds the result
    OnDemand,   // the view's own load must read this file (not a still image of a built-in decoder,
                // its decoder failed and the fallbacks would take over, or it changed while read)
    Cancelled,  // `cancel` was set
};

// Decodes in a decode worker (see RemoteDecode.h).
[[nodiscard]] StillOutcome DecodeStillFile(const std::string& path, StillImage& image,
                                           const std::atomic<bool>* cancel = nullptr);
// The same decode in this process: what the worker runs.
[[nodiscard]] StillOutcome DecodeStillFileHere(const std::string& path, StillImage& image,
                                               const std::atomic<bool>* cancel = nullptr);

}  // namespace brivel
