/*
 * Swaps pixel blocks by handle and keeps the old one for undo.
 */
#include "EditResult.h"

namespace brivel {

EditResult ReplaceImage(PixelImage& image, PixelImage replacement) {
    EditResult result{EditOutcome::Replaced, image};
    image = replacement;
    return result;
}

}  // namespace brivel
