#pragma once
// The Resample / Resize command on a pixel image, and the size arithmetic of its dialog.
#include "EditResult.h"

#include <optional>
#include <string_view>

namespace brivel {

// A size box's text read as a decimal integer (leading blanks and a sign allowed, anything after the
// digits ignored, values beyond the int range saturated); nothing when it holds no number.
[[nodiscard]] std::optional<int> ParseSizeText(std::string_view text);

// The dialog's aspect ratio: width / height, each converted to single precision.
[[nodiscard]] double ResampleAspectRatio(int width, int height);

// With "Keep aspect ratio": the value to write into the other box after the user typed `typed` into
// one box, or 0 when the other box is left alone (the text is no number above 0, or the result is not
// above 0 or does not fit an int). The result is typed / aspect (height from width) or typed x aspect
// (width from height), taken in single precision and rounded by adding 0.5 and truncating.
[[nodiscard]] int HeightForTypedWidth(std::string_view typed, double aspect);
[[nodiscard]] int WidthForTypedHeight(std::string_view typed, double aspect);

// The size the command uses after OK: an unreadable text counts as 0, and a size below 1 as 1.
[[nodiscard]] int RequestedSize(std::string_view text);

struct ResampleRequest {
    int width = 1;
    int height = 1;
    bool useResize = false;  // nearest neighbour instead of Lanczos-3
    bool sharpen = false;    // Sharpen More on the result
};

// Makes `resized`, a new block, the image; with `sharpen` the Sharpen More filter runs on it first
// (when that filter cannot get its block, the unsharpened block stays). The old block comes back as undo.
[[nodiscard]] EditResult InstallResized(PixelImage& image, PixelImage resized, bool sharpen);

// Resizes the image as the dialog asked. On success the image is the new block and the old block comes
// back as undo; when sharpening cannot get its block, the unsharpened result stays. When the resize fails
// (size over the limit, out of memory) the image is unchanged and the outcome says so. Redrawing a vector
// drawing at the new size is the view's part.
[[nodiscard]] EditResult ResampleCommand(PixelImage& image, const ResampleRequest& request);

}  // namespace brivel
