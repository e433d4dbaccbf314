#pragma once
// The transparency operations: they rewrite alpha bytes (and, for the two viewing aids, colours) of
// the whole image in place. None of them changes whether the viewer treats the alpha as meaningful.
//
// Undo: Toggle records nothing; every other operation hands back a copy of the image as it was,
// except RemoveTransparency when asked not to (the clipboard paste uses it that way).
#include "EditResult.h"
#include "ImageSource.h"

namespace brivel {

// Inverts the colour of every fully transparent pixel, so the colour hidden under them shows; only
// when the alpha is meaningful (HasVaryingAlpha), otherwise nothing happens. Twice is the identity.
EditResult ToggleTransparency(PixelImage& image);

// The alpha layer as a grey image: blue, green and red become the alpha value, alpha becomes 255.
[[nodiscard]] EditResult ShowAlphaLayer(PixelImage& image);

// Every alpha byte 255.
[[nodiscard]] EditResult RemoveTransparency(PixelImage& image, bool saveUndo);

// Pixels of the background colour (EstimateBackgroundColour) get alpha 0, all others 255.
[[nodiscard]] EditResult SetBackgroundTransparent(PixelImage& image);

// As SetBackgroundTransparent, but only the background pixels connected to the image border through
// horizontal or vertical neighbours of the background colour become transparent. The fill keeps its
// work list on the heap, so no image is too large for it.
[[nodiscard]] EditResult FillFromBackground(PixelImage& image);

// Alpha taken from the blue byte of a same-size image (a grey mask gives its grey level). A mask of
// another size changes nothing (outcome Unchanged).
[[nodiscard]] EditResult LoadAlphaFromImage(PixelImage& image, const PixelImage& mask);

// Loads the mask file and applies it; when it cannot be loaded or its size differs, nothing changes
// and *message holds the text to show.
[[nodiscard]] EditResult LoadAlphaFromFile(PixelImage& image, const char* path, const ImageFileLoader& load,
                                           const char** message);

}  // namespace brivel
