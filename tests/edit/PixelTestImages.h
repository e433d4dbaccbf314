#pragma once
// Small images for the pixel-operation tests: owned, comparable, made from seeds or explicit values.
#include "ParallelRows.h"
#include "PixelImage.h"

#include <cstdint>
#include <random>
#include <vector>

namespace brivel::test {

// An image that frees its block; converts to the plain handle the operations take.
struct OwnedImage {
    PixelImage image;
    OwnedImage() = default;
    explicit OwnedImage(PixelImage i) : image(i) {}
    OwnedImage(const OwnedImage&) = delete;
    OwnedImage& operator=(const OwnedImage&) = delete;
    OwnedImage(OwnedImage&& other) noexcept : image(other.image) { other.image = PixelImage{}; }
    ~OwnedImage() { FreeImage(image); }
    [[nodiscard]] std::vector<Pixel> Pixels() const {
        return image.IsNull() ? std::vector<Pixel>{} : std::vector<Pixel>(image.pixels, image.pixels + image.PixelCount());
    }
    [[nodiscard]] Pixel At(int x, int y) const {
        return image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)];
    }
};

// width x height random pixels, alpha included.
inline OwnedImage RandomImage(int width, int height, unsigned seed) {
    OwnedImage owned(AllocateImage(width, height));
    std::mt19937 generator(seed);
    for (std::size_t i = 0; i < owned.image.PixelCount(); ++i) owned.image.pixels[i] = static_cast<Pixel>(generator());
    return owned;
}

// An image whose pixels are given row by row.
inline OwnedImage ImageOf(int width, int height, const std::vector<Pixel>& values) {
    OwnedImage owned(AllocateImage(width, height));
    for (std::size_t i = 0; i < values.size() && i < owned.image.PixelCount(); ++i) owned.image.pixels[i] = values[i];
    return owned;
}

// A grey pixel: blue, green and red all `level`, so its luminance is `level`.
constexpr Pixel Grey(std::uint32_t level, std::uint32_t alpha = 255) { return (alpha << 24) | (level * 0x010101u); }

inline std::uint8_t Channel(Pixel p, int c) { return static_cast<std::uint8_t>(p >> (8 * c)); }

// The two forms of the vectorised loops: the AVX2 ones (where the processor has them) and the plain ones.
struct LoopForm {
    const char* name;
    bool vector;
};
inline constexpr LoopForm kLoopForms[] = {{"vector loops", true}, {"plain loops", false}};

// Selects a loop form for the life of the object.
class UseLoopForm {
public:
    explicit UseLoopForm(const LoopForm& form) : previous_(VectorLoopsEnabled()) { VectorLoopsEnabled() = form.vector; }
    ~UseLoopForm() { VectorLoopsEnabled() = previous_; }
    UseLoopForm(const UseLoopForm&) = delete;
    UseLoopForm& operator=(const UseLoopForm&) = delete;

private:
    bool previous_;
};

}  // namespace brivel::test
