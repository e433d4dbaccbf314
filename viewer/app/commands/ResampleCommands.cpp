// Resample / Resize: the dialog, then the Lanczos-3 resampler or the nearest-neighbour resize, or,
// for a drawing, the drawing rendered again at the new size.
#include "CommandGroups.h"
#include "CommandTable.h"
#include "MainFrame.h"
#include "ResampleDlg.h"
#include "ViewerState.h"

namespace brivel {
namespace {

void Resample(CMainFrame& frame, long long) {
    frame.LeaveFullscreen();
    CVelloView* view = frame.View();
    if (!view->HasPixels()) return;
    const bool drawing = TheViewerState().vectorSource != 0;
    CResampleDlg dialog(view->Pixels().width, view->Pixels().height, drawing, &frame);
    if (dialog.exec() != QDialog::Accepted) return;
    const ResampleRequest request = ResampleRequestFor(dialog.Choices(), drawing);
    if (drawing) {
        view->ApplyEdit([view, &request](PixelImage& image) {
            const PixelImage redrawn = view->RenderDrawing(request.width, request.height);
            return redrawn.IsNull() ? EditResult{} : InstallResized(image, redrawn, request.sharpen);
        });
        return;
    }
    view->ApplyEdit([&request](PixelImage& image) { return ResampleCommand(image, request); });
}

constexpr CommandBinding kBindings[] = {
    {Cmd::Resample, Resample},
};

}  // namespace

CommandGroup ResampleCommands() {
    return kBindings;
}

}  // namespace brivel
