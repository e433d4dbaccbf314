#pragma once
// A decoder's note that the top rows of its pixel block are final: the viewer shows the top of a large
// image while the rest still decodes.
#include "PixelImage.h"

#include <functional>

namespace brivel {

// `block` is the whole block the decoder writes into, at the image's full size; rows 0 .. rows - 1
// will not change any more. Called on the decoding thread, now and then, with growing row counts.
using RowsReady = std::function<void(const PixelImage& block, int rows)>;

}  // namespace brivel
