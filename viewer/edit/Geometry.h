#pragma once
// The geometric operations on the view's image: quarter and half turns, flips, the left-right swap,
// crop, join, the background-colour estimate and trimming a uniform border off the selection.
//
// Undo: turns, flips and the swap record nothing; crop and join hand the image as it was back in
// EditResult::undo. Trimming only computes a new selection.
#include "EditResult.h"
#include "ImageRect.h"
#include "ImageSource.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brivel {

// A new block of height x width pixels turned a quarter either way; the old block is freed. Out of
// memory leaves the image as it was.
//
// Like every edit, these work on a block the caller owns: the view takes an animation's canvas over
// before it edits it.
[[nodiscard]] EditResult RotateQuarterTurn(PixelImage& image, bool clockwise);

// In place; the size stays.
EditResult FlipVertical(PixelImage& image);
EditResult FlipHorizontal(PixelImage& image);
EditResult TurnUpsideDown(PixelImage& image);  // a vertical flip followed by a horizontal flip
// The left half and the right half (width / 2 pixels each) exchanged as blocks; with an odd width the
// last column stays.
EditResult SwapHalves(PixelImage& image);

// Keeps the selection only (clamped into the image; nothing happens without one). The uncropped block
// comes back as undo.
[[nodiscard]] EditResult CropImage(PixelImage& image, const ImageRect& selection);

// Sides in the numbering of the four Join commands.
enum class JoinSide { Above = 0, Right = 1, Left = 2, Below = 3 };

// Puts `other` on one side of the image in a new block; the space neither covers is filled with the
// background estimate of the image (alpha 0). The old block comes back as undo.
[[nodiscard]] EditResult JoinImages(PixelImage& image, const PixelImage& other, JoinSide side);

// Joins the files one after the other, each onto the result of the one before. The first file that
// cannot be loaded or joined ends the series (*message says why when it was a load failure); those
// joined so far stay. Undo holds the image as it was before the last successful join, so undoing
// after several joins goes back one join only.
[[nodiscard]] EditResult JoinImageFiles(PixelImage& image, const std::vector<std::string>& paths, JoinSide side,
                                        const ImageFileLoader& load, const char** message);

// The colour (alpha 0) taken to be the image's background, from its four corners: the colour two
// corners on a diagonal-free side agree on, else the top-left corner's.
[[nodiscard]] std::uint32_t EstimateBackgroundColour(const PixelImage& image);

// The selection shrunk to exclude a uniform border (the pixel value shared by three corners). Nothing
// when no three corners agree or the whole selection is border. Content in the last column or row of
// the image takes no part in the search.
[[nodiscard]] std::optional<ImageRect> TrimBorders(const PixelImage& image, const ImageRect& selection);

}  // namespace brivel
