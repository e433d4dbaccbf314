#pragma once
// Colour management of what the screen shows: an image's embedded profile converted to the screen's
// profile (sRGB when the screen publishes none) with Little CMS, perceptual intent. Only display
// images go through this; the pixels that edits and saves use stay exactly as the file gave them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brivel {

// One conversion from an embedded profile to the screen. Made once per profile and shared; Apply may
// run on several threads at once.
class DisplayTransform {
public:
    DisplayTransform(void* transform, std::string profileName, std::uint64_t target);
    ~DisplayTransform();
    DisplayTransform(const DisplayTransform&) = delete;
    DisplayTransform& operator=(const DisplayTransform&) = delete;

    // Converts rows of 32-bit pixels in place (bytes blue, green, red, alpha: a QImage of format RGB32
    // or a PixelImage); the alpha bytes stay as they are. Both cores share the rows of a large image.
    void Apply(std::uint32_t* rows, int width, int height, std::size_t strideBytes) const;
    // The profile's description, as its maker named it.
    [[nodiscard]] const std::string& ProfileName() const { return profileName_; }
    // Which screen profile the conversion aims at (changes when SetScreenProfile is called).
    [[nodiscard]] std::uint64_t Target() const { return target_; }

private:
    void* transform_;  // cmsHTRANSFORM
    std::string profileName_;
    std::uint64_t target_;
};

// The screen's profile (the bytes the display server publishes), or nothing for sRGB. A profile the
// colour library refuses counts as nothing.
void SetScreenProfile(const std::vector<std::uint8_t>& profile);
// The number of the screen profile now in effect (0 for sRGB); display images made for another number
// are stale.
[[nodiscard]] std::uint64_t ScreenProfileGeneration();

// The conversion for an embedded profile, kept in a small cache for the next image of the same
// camera. Null when there is no profile, when the colour library refuses it, or when it does not
// describe RGB pixels (a grey or CMYK profile says nothing about our expanded RGB).
[[nodiscard]] std::shared_ptr<const DisplayTransform> DisplayTransformFor(
    const std::vector<std::uint8_t>& profile);

// The profile's description ("Adobe RGB (1998)", ...); empty when the colour library refuses the
// profile or it has no description.
[[nodiscard]] std::string ProfileDescription(const std::vector<std::uint8_t>& profile);

}  // namespace brivel
