#include "EditResult.h"

#include "ViewerState.h"

namespace brivel {

void NotePixelsEdited() { TheViewerState().vectorSource = 0; }

}  // namespace brivel
