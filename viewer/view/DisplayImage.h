#pragma once
// The display bitmap: the scaled pixels as the screen gets them.
#include "PixelImage.h"

#include <QImage>

namespace brivel {

// Fills `display` from `pixels`: opaque 32-bit RGB, rows top-down, width rounded up to a multiple of
// 4 with the added columns repeating the last pixel of each row. The QImage is reused when it already
// has the size and is not shared, so stepping through photos of one size allocates nothing. False (and a null image)
// when the size is refused or memory runs out.
bool MakeDisplayImage(const PixelImage& pixels, QImage& display);

}  // namespace brivel
