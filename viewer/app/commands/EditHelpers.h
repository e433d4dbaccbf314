#pragma once
// What the editing command groups share: running an operation of the edit library on the whole image
// or on the selection through the view's one entry for edits, and asking for other image files.
#include "EditResult.h"
#include "ImageRect.h"
#include "MainFrame.h"

#include <QStringList>

#include <optional>

namespace brivel {

// Command handlers for operations that take the image alone. Alpha-only operations pass
// `reinstall = false`: the display shows no alpha, so there is nothing to scale again.
template <auto Operation, bool Reinstall = true>
void RunOnImage(CMainFrame& frame, long long) {
    EditOptions options;
    options.reinstall = Reinstall;
    frame.View()->ApplyEdit([](PixelImage& image) { return Operation(image); }, options);
}

// For operations on the selection (clamped into the image); nothing happens without one. The
// selection is cleared once the pixels changed.
template <auto Operation>
void RunOnSelection(CMainFrame& frame, long long) {
    CVelloView* view = frame.View();
    const std::optional<ImageRect> selection = view->SelectionInImage();
    if (!selection) return;
    EditOptions options;
    options.clearSelection = true;
    view->ApplyEdit([&selection](PixelImage& image) { return Operation(image, *selection); }, options);
}

// The open dialog for existing image files (the open filter), starting in the shown file's folder.
// Empty when cancelled.
[[nodiscard]] QStringList AskForImageFiles(CMainFrame& frame, bool multiple);

}  // namespace brivel
