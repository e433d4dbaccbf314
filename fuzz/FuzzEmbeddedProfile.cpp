// The embedded-profile search on arbitrary bytes: as a whole file, and as the start of a longer file
// cut at every length the input's first byte selects. A found profile must lie within the bounds.
#include "EmbeddedProfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brivel;
    const ProfileScanResult whole = FindEmbeddedProfile(data, size, true);
    if (whole.status == ProfileScan::NeedMore) std::abort();
    if (whole.status == ProfileScan::Found &&
        (whole.profile.empty() || whole.profile.size() > kMaxProfileBytes))
        std::abort();
    if (size > 1) {
        const std::size_t cut = 1 + data[0] * (size - 1) / 256;
        const ProfileScanResult start = FindEmbeddedProfile(data + 1, cut - 1, false);
        if (start.status == ProfileScan::Found && start.profile.size() > kMaxProfileBytes) std::abort();
    }
    return 0;
}
