/*
 * Turns the text of the size boxes into pixel sizes and replaces an image with a resized copy. The
 * box helpers share one parser, and zero from them means there is nothing to write into the other
 * box. The command builds the new block first and only then hands it to the install step, which
 * optionally sharpens it before the swap, so a failed resize leaves the image as it was.
 */
#include "ResampleCommand.h"

#include "Convolve.h"
#include "Resample.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace brivel {

std::optional<int> ParseSizeText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Capping at INT_MAX + 1 on every digit keeps long input from overflowing, yet still lets
        // "-2147483648" reach INT_MIN after the negation.
        value = std::min<long long>(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

double ResampleAspectRatio(int width, int height) {
    return static_cast<double>(static_cast<float>(width) / static_cast<float>(height));
}

namespace {

int KeptSize(double computed) {
    const float value = static_cast<float>(computed);
    const float rounded = value + 0.5f;
    // INT_MAX becomes 2147483648 as a float, so whatever passes fits the conversion below; the
    // negated test also turns away NaN. Width 100 at aspect 1.5 gives 66.67, then 67.17, then 67.
    if (!(rounded < static_cast<float>(INT_MAX))) return 0;
    const int size = static_cast<int>(rounded);
    return size > 0 ? size : 0;
}

}  // namespace

int HeightForTypedWidth(std::string_view typed, double aspect) {
    const std::optional<int> width = ParseSizeText(typed);
    if (!width || *width <= 0 || !(aspect > 0.0)) return 0;
    return KeptSize(*width / aspect);
}

int WidthForTypedHeight(std::string_view typed, double aspect) {
    const std::optional<int> height = ParseSizeText(typed);
    if (!height || *height <= 0 || !(aspect > 0.0)) return 0;
    return KeptSize(*height * aspect);
}

int RequestedSize(std::string_view text) { return std::max(ParseSizeText(text).value_or(0), 1); }

EditResult ResampleCommand(PixelImage& image, const ResampleRequest& request) {
    EditResult result;
    if (image.IsNull()) return result;
    const int width = std::max(request.width, 1);
    const int height = std::max(request.height, 1);
    PixelImage resized = request.useResize ? ResizeNearest(image.pixels, image.width, image.height, width, height)
                                           : ResampleImage(image.pixels, image.width, image.height, width, height);
    if (resized.IsNull()) {
        // Only the Lanczos path has a size limit, so other null results count as lack of memory.
        const bool refused = !request.useResize && (width > kMaxResampleSize || height > kMaxResampleSize);
        result.outcome = refused ? EditOutcome::Unchanged : EditOutcome::OutOfMemory;
        return result;
    }
    return InstallResized(image, resized, request.sharpen);
}

EditResult InstallResized(PixelImage& image, PixelImage resized, bool sharpen) {
    if (sharpen) {
        PixelImage sharpened = Convolve3x3(kSharpenMoreKernel, resized.pixels, resized.width, resized.height);
        if (!sharpened.IsNull()) {
            // The unsharpened block is released before its handle is overwritten, or it would
            // leak.
            FreeImage(resized);
            resized = sharpened;
        }
    }
    return ReplaceImage(image, resized);
}

}  // namespace brivel
