// The Draw menu and Add Borders: rounded corners, the shapes in the selection in the colours of their
// settings, and borders around the image from a dialog.
#include "AddBordersDlg.h"
#include "CommandGroups.h"
#include "CommandTable.h"
#include "Drawing.h"
#include "EditHelpers.h"
#include "MainFrame.h"

namespace brivel {
namespace {

void AddBordersFromDialog(CMainFrame& frame, long long) {
    CVelloView* view = frame.View();
    if (!view->HasPixels() || view->Pixels().PixelCount() == 0) return;
    frame.LeaveFullscreen();
    CAddBordersDlg dialog(InitialBorderChoices(view->Pixels()), &frame);
    if (dialog.exec() != QDialog::Accepted) return;
    const BorderRequest request = BorderRequestFor(dialog.Choices());
    view->ApplyEdit([&request](PixelImage& image) {
        return AddBorders(image, request.top, request.left, request.right, request.bottom, request.value);
    });
}

constexpr CommandBinding kBindings[] = {
    {Cmd::RoundedCorners, RunOnImage<RoundCorners>},
    {Cmd::Ellipse, RunOnSelection<DrawEllipseInSelection>},
    {Cmd::Rectangle, RunOnSelection<DrawRectangleInSelection>},
    {Cmd::Box, RunOnSelection<FillBoxInSelection>},
    {Cmd::AddBorders, AddBordersFromDialog},
};

}  // namespace

CommandGroup DrawingCommands() {
    return kBindings;
}

}  // namespace brivel
