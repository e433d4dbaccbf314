#pragma once
// The colour profile a file carries for its pixels: a JPEG's chain of APP2 "ICC_PROFILE" segments, a
// PNG's iCCP chunk (deflated) or a WebP's ICCP chunk. Only the container is read here; whether the
// profile itself makes sense is the colour library's question.
//
// The bytes come from outside: every length and offset is checked against the bytes at hand before
// it is used, and a profile is refused rather than guessed at when its pieces do not fit together.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brivel {

// The largest profile taken: a JPEG chain can hold 255 pieces of at most 65519 bytes, just under this.
inline constexpr std::size_t kMaxProfileBytes = 16u << 20;

enum class ProfileScan {
    Found,     // `profile` holds the profile
    None,      // the file has no usable profile (or is no JPEG, PNG or WebP)
    NeedMore,  // the bytes end before the answer is known; more of the file may tell
};

struct ProfileScanResult {
    ProfileScan status = ProfileScan::None;
    std::vector<std::uint8_t> profile;
};

// Looks for the profile in the first `size` bytes of a file. `wholeFile` says that these are all the
// bytes there are: then the answer is never NeedMore.
[[nodiscard]] ProfileScanResult FindEmbeddedProfile(const std::uint8_t* data, std::size_t size,
                                                    bool wholeFile);

// Reads as much of the file's start as the answer needs (the profile always precedes the image data)
// and returns the profile, or nothing.
[[nodiscard]] std::vector<std::uint8_t> ReadEmbeddedProfile(const std::string& path);

}  // namespace brivel
