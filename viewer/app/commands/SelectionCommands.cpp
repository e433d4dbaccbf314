// The commands on the selection: the whole image, a typed rectangle, the aspect ratios, the colour at
// its centre, and clearing it. The mouse side of the selection is the view's own.
#include "ColourText.h"
#include "CommandGroups.h"
#include "CommandTable.h"
#include "CustomSelection.h"
#include "CustomSelectionDlg.h"
#include "MainFrame.h"
#include "SelectColourDlg.h"
#include "SelectionMath.h"

namespace brivel {
namespace {

// Positions count from 1 and include both ends, passed as top, left, right, bottom: a 640 x 480
// image gives 1, 1, 640, 480.
void SelectAll(CMainFrame& frame, long long) {
    CVelloView* view = frame.View();
    view->SetSelection(1, 1, view->Pixels().width, view->Pixels().height);
}

void CustomSelection(CMainFrame& frame, long long) {
    frame.LeaveFullscreen();
    CVelloView* view = frame.View();
    CCustomSelectionDlg dialog(view->Pixels().width, view->Pixels().height, &frame);
    if (dialog.exec() != QDialog::Accepted) return;
    const CustomSelectionTexts texts = dialog.Texts();
    // The texts go in as top, left, width, height, but edges come out, and SetSelection takes
    // right before bottom. A swapped pair would still compile.
    const InclusiveBounds bounds = CustomSelectionBounds(ParseTypedNumber(texts.top), ParseTypedNumber(texts.left),
                                                         ParseTypedNumber(texts.width), ParseTypedNumber(texts.height));
    view->SetSelection(bounds.top, bounds.left, bounds.right, bounds.bottom);
}

// Without a selection nothing happens. An empty result from AspectRatioRect leaves the current
// selection as it is.
template <int Horizontal, int Vertical>
void AspectRatio(CMainFrame& frame, long long) {
    CVelloView* view = frame.View();
    const auto selection = view->SelectionInImage();
    if (!selection) return;
    const auto rect = AspectRatioRect(*selection, Horizontal, Vertical, view->Pixels().width, view->Pixels().height);
    if (rect) view->SelectImageRect(*rect);
}

void ShowSelectedColour(CMainFrame& frame, long long) {
    CVelloView* view = frame.View();
    const auto selection = view->SelectionInImage();
    if (!selection) return;
    const QPoint centre = SelectionCentre(*selection);
    const PixelImage& image = view->Pixels();
    // Pixels lie row after row, so the index is y * width + x: centre (3, 2) in an image 10 wide
    // gives 2 * 10 + 3 = 23. The casts come before the product so that it is formed in
    // std::size_t, not int.
    const Pixel pixel = image.pixels[static_cast<std::size_t>(centre.y()) * static_cast<std::size_t>(image.width) +
                                     static_cast<std::size_t>(centre.x())];
    // The pixel has to be copied before this call, because leaving fullscreen refits the image and
    // drops the selection.
    frame.LeaveFullscreen();
    CSelectColourDlg dialog(ColourOf(pixel), &frame);
    dialog.exec();
}

void ClearSelection(CMainFrame& frame, long long) { frame.View()->ClearSelection(); }

constexpr CommandBinding kBindings[] = {
    {Cmd::SelectAll, SelectAll},
    {Cmd::CustomSelection, CustomSelection},
    {Cmd::Aspect1x1, AspectRatio<1, 1>},
    {Cmd::Aspect4x3, AspectRatio<4, 3>},
    {Cmd::Aspect10x8, AspectRatio<10, 8>},
    {Cmd::Aspect15x10, AspectRatio<15, 10>},
    {Cmd::Aspect16x9, AspectRatio<16, 9>},
    {Cmd::ShowSelectedColour, ShowSelectedColour},
    {Cmd::ClearSelection, ClearSelection},
};

}  // namespace

CommandGroup SelectionCommands() { return kBindings; }

}  // namespace brivel
