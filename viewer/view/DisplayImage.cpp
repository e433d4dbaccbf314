#include "DisplayImage.h"

#include "DisplayColours.h"
#include "ParallelRows.h"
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

// Rows [first, end) of the pixels, the first `columns` of each made opaque, then the padding up to the
// display's width. Over both cores for a large image: on the first reading of a worker's memory file
// each page costs a fault, and the faults of the two halves are taken side by side.
void CopyRowsOpaque(const PixelImage& pixels, int columns, int rows, QImage& display) {
    uchar* bits = display.bits();  // detaches here, before any helper thread
    const auto bytesPerLine = static_cast<std::size_t>(display.bytesPerLine());
    const int width = display.width();
    ForRowHalves(rows, static_cast<long long>(columns) * rows, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const Pixel* source = pixels.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels.width);
            auto* target = reinterpret_cast<std::uint32_t*>(bits + static_cast<std::size_t>(y) * bytesPerLine);
            for (int x = 0; x < columns; ++x) target[x] = source[x] | 0xFF000000u;
            const std::uint32_t last = target[columns - 1];
            for (int x = columns; x < width; ++x) target[x] = last;
        }
    });
}

}  // namespace

QImage MakeDisplayRegion(const PixelImage& pixels, int columns, int rows) {
    if (pixels.IsNull() || columns < 1 || rows < 1 || columns > pixels.width || rows > pixels.height) return {};
    QImage region = NewDisplayImage(columns == pixels.width ? DisplayWidthFor(columns) : columns, rows);
    if (region.isNull()) return {};
    CopyRowsOpaque(pixels, columns, rows, region);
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
    CopyRowsOpaque(pixels, pixels.width, pixels.height, display);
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
