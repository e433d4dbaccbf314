#pragma once
// The display bitmap: the scaled pixels as the screen gets them.
#include "PixelImage.h"

#include <QImage>

#include <functional>

namespace brivel {

class DisplayTransform;

// Fills `display` from `pixels`: opaque 32-bit RGB, rows top-down, width rounded up to a multiple of
// 4 with the added columns repeating the last pixel of each row. The QImage is reused when it already
// has the size and is not shared, so stepping through photos of one size allocates nothing. False (and a null image)
// when the size is refused or memory runs out.
bool MakeDisplayImage(const PixelImage& pixels, QImage& display);

// The display image of the top-left `columns` x `rows` of the pixels, made as MakeDisplayImage makes
// that part of the whole (with the padding columns when `columns` is the full width). Null when the
// region is not inside the pixels or memory runs out.
[[nodiscard]] QImage MakeDisplayRegion(const PixelImage& pixels, int columns, int rows);

// The two scalers of raster images (each gives null on failure).
struct DisplayScalers {
    std::function<PixelImage(const PixelImage& source, int width, int height)> resample;  // below 2
    std::function<PixelImage(const PixelImage& source, int width, int height)> nearest;   // from 2 on
};

// The pixels brought to their size at a zoom factor, by the method ChooseScaleMethod picks for a raster
// image; a new block owned by the caller. Null when they are shown as they are: near 100 %, a size
// beyond the limit, or a scaler that failed.
[[nodiscard]] PixelImage ScaleForZoom(const PixelImage& pixels, float zoom, const DisplayScalers& scalers);

// Converts the display image's colours in place through the transform (nothing without one).
void ConvertDisplayColours(QImage& display, const DisplayTransform* colours);

}  // namespace brivel
