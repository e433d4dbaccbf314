#pragma once
// Small images for the editing tests, owned for the test's life.
#include "PixelImage.h"

#include <initializer_list>
#include <vector>

namespace brivel::test {

// Owns a PixelImage the way the view does: whatever block the image holds at the end is freed.
struct OwnedImage {
    PixelImage image;
    OwnedImage() = default;
    OwnedImage(int width, int height, Pixel fill = 0) {
        image = AllocateImage(width, height);
        for (std::size_t i = 0; i < image.PixelCount(); ++i) image.pixels[i] = fill;
    }
    OwnedImage(int width, int height, std::initializer_list<Pixel> values) : OwnedImage(width, height) {
        std::size_t i = 0;
        for (Pixel v : values) image.pixels[i++] = v;
    }
    ~OwnedImage() { FreeImage(image); }
    OwnedImage(const OwnedImage&) = delete;
    OwnedImage& operator=(const OwnedImage&) = delete;

    Pixel& at(int x, int y) { return image.pixels[static_cast<std::size_t>(y) * image.width + x]; }
    [[nodiscard]] std::vector<Pixel> Pixels() const {
        return std::vector<Pixel>(image.pixels, image.pixels + image.PixelCount());
    }
};

// Every pixel a distinct value, so that any misplaced pixel shows.
inline void FillDistinct(PixelImage& image) {
    for (std::size_t i = 0; i < image.PixelCount(); ++i) image.pixels[i] = 0x01000000u * (i % 7) + static_cast<Pixel>(i);
}

// Frees the undo block a result carries (the view would keep it).
struct UndoHolder {
    PixelImage undo;
    ~UndoHolder() { FreeImage(undo); }
};

}  // namespace brivel::test
