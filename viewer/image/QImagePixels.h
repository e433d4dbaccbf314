#pragma once
// Turning a platform bitmap (here a QImage, as the clipboard and Qt's image readers give it) into a
// PixelImage.
#include "PixelImage.h"

class QImage;

namespace brivel {

// 32-bit images are taken as they are (premultiplied alpha is undone first); 24-bit images give
// blue, green, red and alpha 0; 16-bit images are read by their own layout (5-5-5 or 5-6-5), each
// component widened to 8 bits by repeating its top bits, alpha 0. Images of 8 bits per pixel or fewer,
// and sizes PixelSizeFits refuses, give a null image.
[[nodiscard]] PixelImage PixelImageFromQImage(const QImage& image);

}  // namespace brivel
