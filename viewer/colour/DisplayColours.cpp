/*
 * Converts pixels from an image's embedded profile to the screen's profile through Little CMS.
 * DisplayTransformFor searches a small cache in the one mutex-guarded ColourState, builds a
 * missing transform outside the lock and returns a shared pointer, whose Apply rewrites rows in
 * place. SetScreenProfile swaps the target, raises the generation and empties the cache. A
 * transform handed out earlier stays usable for its old target; comparing Target with
 * ScreenProfileGeneration shows that it is stale.
 */
#include "DisplayColours.h"

#include "ParallelRows.h"

#include <lcms2.h>

#include <algorithm>
#include <mutex>

namespace brivel {
namespace {

// An entry matches when both the profile bytes and the target agree. A refusal is stored too, so a
// bad profile is not parsed again for the next image that carries it.
struct CachedTransform {
    std::vector<std::uint8_t> profile;
    std::uint64_t target = 0;
    std::shared_ptr<const DisplayTransform> transform;  // null: the profile was refused
};

struct ColourState {
    std::mutex lock;
    std::vector<std::uint8_t> screenProfile;  // empty: sRGB
    std::uint64_t generation = 0;
    std::vector<CachedTransform> cache;  // most recently used last
};

ColourState& State() {
    static ColourState state;
    return state;
}

// Photographs of one folder mostly share one or two profiles; a few entries cover stepping to and fro.
constexpr std::size_t kCachedTransforms = 4;

struct ProfileCloser {
    void operator()(void* profile) const {
        if (profile) cmsCloseProfile(profile);
    }
};
using ProfileHandle = std::unique_ptr<void, ProfileCloser>;

ProfileHandle OpenProfile(const std::vector<std::uint8_t>& bytes) {
    // Little CMS takes the length as 32 bits; a longer buffer would be cut by the cast below and
    // read as a shorter profile.
    if (bytes.empty() || bytes.size() > 0xFFFFFFFFu) return nullptr;
    return ProfileHandle(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
}

bool DescribesRgb(cmsHPROFILE profile) {
    return cmsGetColorSpace(profile) == cmsSigRgbData;
}

std::string DescriptionOf(cmsHPROFILE profile) {
    const cmsUInt32Number needed =
        cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", nullptr, 0);
    // The length includes the closing NUL, so 1 means an empty description and 0 means none.
    if (needed <= 1) return {};
    std::string text(needed, '\0');
    cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text.data(), needed);
    // Without a NUL, find gives npos, and min then keeps the whole text.
    text.resize(std::min<std::size_t>(text.find('\0'), text.size()));
    return text;
}

// The screen's profile when the colour library takes it as an RGB display profile, else sRGB.
ProfileHandle OpenTarget(const std::vector<std::uint8_t>& screenProfile) {
    ProfileHandle screen = OpenProfile(screenProfile);
    if (screen && DescribesRgb(screen.get())) return screen;
    return ProfileHandle(cmsCreate_sRGBProfile());
}

std::shared_ptr<const DisplayTransform> MakeTransform(const std::vector<std::uint8_t>& profile,
                                                      const std::vector<std::uint8_t>& screenProfile,
                                                      std::uint64_t target) {
    ProfileHandle source = OpenProfile(profile);
    if (!source || !DescribesRgb(source.get())) return nullptr;
    ProfileHandle destination = OpenTarget(screenProfile);
    if (!destination) return nullptr;
    // No one-pixel cache: the transform is shared by threads. The alpha bytes are copied through.
    cmsHTRANSFORM transform = cmsCreateTransform(source.get(), TYPE_BGRA_8, destination.get(), TYPE_BGRA_8,
                                                 INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE | cmsFLAGS_COPY_ALPHA);
    if (!transform) return nullptr;
    // Both profile handles close on return; a Little CMS transform no longer needs them once it is
    // created.
    return std::make_shared<DisplayTransform>(transform, DescriptionOf(source.get()), target);
}

}  // namespace

DisplayTransform::DisplayTransform(void* transform, std::string profileName, std::uint64_t target)
    : transform_(transform), profileName_(std::move(profileName)), target_(target) {}

DisplayTransform::~DisplayTransform() {
    cmsDeleteTransform(transform_);
}

void DisplayTransform::Apply(std::uint32_t* rows, int width, int height, std::size_t strideBytes) const {
    if (!rows || width < 1 || height < 1) return;
    auto* bytes = reinterpret_cast<std::uint8_t*>(rows);
    const long long work = static_cast<long long>(width) * height;
    ForRowHalves(height, work, [&](int first, int end) {
        // Multiplied as size_t, so the offset of a late row in a large image does not overflow
        // int.
        std::uint8_t* start = bytes + static_cast<std::size_t>(first) * strideBytes;
        const auto stride = static_cast<cmsUInt32Number>(strideBytes);
        cmsDoTransformLineStride(transform_, start, start, static_cast<cmsUInt32Number>(width),
                                 static_cast<cmsUInt32Number>(end - first), stride, stride, 0, 0);
    });
}

void SetScreenProfile(const std::vector<std::uint8_t>& profile) {
    ColourState& state = State();
    std::lock_guard guard(state.lock);
    // Setting the same profile again keeps the generation, so existing display images do not
    // become stale for nothing.
    if (profile == state.screenProfile) return;
    state.screenProfile = profile;
    ++state.generation;
    state.cache.clear();
}

std::uint64_t ScreenProfileGeneration() {
    ColourState& state = State();
    std::lock_guard guard(state.lock);
    return state.generation;
}

std::shared_ptr<const DisplayTransform> DisplayTransformFor(const std::vector<std::uint8_t>& profile) {
    if (profile.empty()) return nullptr;
    ColourState& state = State();
    std::vector<std::uint8_t> screen;
    std::uint64_t generation = 0;
    {
        std::lock_guard guard(state.lock);
        for (auto it = state.cache.begin(); it != state.cache.end(); ++it) {
            if (it->target != state.generation || it->profile != profile) continue;
            // Moved out before the erase, which shifts the later entries over this place, then put
            // at the back as the most recently used.
            CachedTransform hit = std::move(*it);
            state.cache.erase(it);
            state.cache.push_back(std::move(hit));
            return state.cache.back().transform;
        }
        screen = state.screenProfile;
        generation = state.generation;
    }
    // Made outside the lock: parsing a large profile takes a while, and two threads making the same
    // transform at once only cost a little time.
    std::shared_ptr<const DisplayTransform> made = MakeTransform(profile, screen, generation);
    std::lock_guard guard(state.lock);
    // The screen profile may have changed while the lock was free. The result is then still
    // returned, but not cached under a target that no longer holds.
    if (generation == state.generation) {
        // The front entry is the one unused for longest; with four held, a fifth pushes it out.
        if (state.cache.size() >= kCachedTransforms) state.cache.erase(state.cache.begin());
        state.cache.push_back({profile, generation, made});
    }
    return made;
}

std::string ProfileDescription(const std::vector<std::uint8_t>& profile) {
    ProfileHandle handle = OpenProfile(profile);
    return handle ? DescriptionOf(handle.get()) : std::string();
}

}  // namespace brivel
