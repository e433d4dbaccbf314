#include "DisplayImage.h"

#include "ZoomMath.h"

#include <cstring>

namespace brivel {

bool MakeDisplayImage(const PixelImage& pixels, QImage& display) {
    if (pixels.IsNull() || !PixelSizeFits(DisplayWidthFor(pixels.width), pixels.height)) {
        display = QImage();
        return false;
    }
    const int width = DisplayWidthFor(pixels.width);
    // A display image shared with someone else (the clipboard holds a copied one) is not written
    // into: that would first copy all of it for nothing.
    if (display.width() != width || display.height() != pixels.height ||
        display.format() != QImage::Format_RGB32 || !display.isDetached()) {
        display = QImage(width, pixels.height, QImage::Format_RGB32);
        if (display.isNull()) return false;
    }
    for (int y = 0; y < pixels.height; ++y) {
        const Pixel* source = pixels.pixels + static_cast<std::size_t>(y) * pixels.width;
        auto* target = reinterpret_cast<std::uint32_t*>(display.scanLine(y));
        for (int x = 0; x < pixels.width; ++x) target[x] = source[x] | 0xFF000000u;
        const std::uint32_t last = target[pixels.width - 1];
        for (int x = pixels.width; x < width; ++x) target[x] = last;
    }
    return true;
}

}  // namespace brivel
