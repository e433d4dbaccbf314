#pragma once
// What an editing operation hands back to the view.
//
// The view keeps a single-level undo snapshot. An operation that records undo state either saves a
// copy of the image before changing it in place, or, when it builds a new block, hands the old block
// over instead of freeing it. Either way the snapshot travels in `undo`; the view only stores it
// (freeing the snapshot it held before). `undo` is null when the operation records nothing.
#include "PixelImage.h"

namespace brivel {

enum class EditOutcome {
    Unchanged,       // nothing happened (no selection, nothing to do, or a refusal the caller reports)
    ChangedInPlace,  // the pixels of the same block changed
    Replaced,        // the image now has a new block (and perhaps a new size)
    OutOfMemory      // a block could not be allocated; the image is exactly as it was
};

struct EditResult {
    EditOutcome outcome = EditOutcome::Unchanged;
    PixelImage undo;
};

[[nodiscard]] inline bool PixelsChanged(const EditResult& result) {
    return result.outcome == EditOutcome::ChangedInPlace || result.outcome == EditOutcome::Replaced;
}

// Installs `replacement`, a new block, as the image and hands the old block back as the undo snapshot.
[[nodiscard]] EditResult ReplaceImage(PixelImage& image, PixelImage replacement);

}  // namespace brivel
