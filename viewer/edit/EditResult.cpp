#include "EditResult.h"

#include "ViewerState.h"

namespace brivel {

void NotePixelsEdited() { TheViewerState().vectorSource = 0; }

EditResult ReplaceImage(PixelImage& image, PixelImage replacement) {
    EditResult result{EditOutcome::Replaced, image};
    image = replacement;
    NotePixelsEdited();
    return result;
}

}  // namespace brivel
