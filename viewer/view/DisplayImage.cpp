#include "DisplayImage.h"

#include "DisplayColours.h"
#include "ZoomMath.h"

#include <cstdlib>
#include <cstring>

namespace brivel {
namespace {

// An RGB32 image in a block of our own: a display image of a photo is as large as the photo, and on
// fresh 4 KiB pages its first write costs many times the copy itself.
QImage NewDisplayImage(int width, int height) {
    const std::size_t bytesPerLine = static_cast<std::size_t>(width) * 4;
    void* block = AllocateLocalBlock(bytesPerLine * static_cast<std::size_t>(height));
    if (!block) return {};
    QImage image(static_cast<uchar*>(block), width, height, static_cast<qsizetype>(bytesPerLine),
                 QImage::Format_RGB32, [](void* data) { std::free(data); }, block);
    if (image.isNull()) std::free(block);
    return image;
}

// Row y of the pixels, its first `columns` made opaque, then the padding up to the display's width.
void CopyRowOpaque(const PixelImage& pixels, int y, int columns, QImage& display) {
    const Pixel* source = pixels.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels.width);
    auto* target = reinterpret_cast<std::uint32_t*>(display.scanLine(y));
    for (int x = 0; x < columns; ++x) target[x] = source[x] | 0xFF000000u;
    const std::uint32_t last = target[columns - 1];
    for (int x = columns; x < display.width(); ++x) target[x] = last;
}

}  // namespace

QImage MakeDisplayRegion(const PixelImage& pixels, int columns, int rows) {
    if (pixels.IsNull() || columns < 1 || rows < 1 || columns > pixels.width || rows > pixels.height) return {};
    QImage region = NewDisplayImage(columns == pixels.width ? DisplayWidthFor(columns) : columns, rows);
    if (region.isNull()) return {};
    for (int y = 0; y < rows; ++y) CopyRowOpaque(pixels, y, columns, region);
    return region;
}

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
        display = NewDisplayImage(width, pixels.height);
        if (display.isNull()) return false;
    }
    for (int y = 0; y < pixels.height; ++y) CopyRowOpaque(pixels, y, pixels.width, display);
    return true;
}

PixelImage ScaleForZoom(const PixelImage& pixels, float zoom, const DisplayScalers& scalers) {
    const ScaleMethod method = ChooseScaleMethod(zoom, false);
    if (pixels.IsNull() || method == ScaleMethod::None) return {};
    bool fits = false;
    const ScaledSize size = ScaledSizeFor(pixels.width, pixels.height, zoom, &fits);
    if (!fits) return {};
    const auto& scaler = method == ScaleMethod::Resample ? scalers.resample : scalers.nearest;
    return scaler ? scaler(pixels, size.width, size.height) : PixelImage{};
}

void ConvertDisplayColours(QImage& display, const DisplayTransform* colours) {
    if (!colours || display.isNull() || display.format() != QImage::Format_RGB32) return;
    colours->Apply(reinterpret_cast<std::uint32_t*>(display.bits()), display.width(), display.height(),
                   static_cast<std::size_t>(display.bytesPerLine()));
}

}  // namespace brivel
