// Copy, Copy Frame, Paste, Paste with Transparency and Copy Filename: images and the file name to and
// from the system clipboard.
#include "ClipboardImage.h"
#include "CommandGroups.h"
#include "CommandTable.h"
#include "MainFrame.h"
#include "PastedImage.h"
#include "SettingsStore.h"
#include "ViewerState.h"

#include <QFile>

#include <cstdint>
#include <optional>

namespace brivel {
namespace {

// At 100 % the display image of a file shown without colour conversion holds exactly the image's pixels
// made opaque. Without padding columns it goes to the clipboard as it is: shared, not copied (the view
// draws its next image into a new one). A converted display holds the screen's colours, not the file's.
bool DisplayIsTheOpaqueImage(const CVelloView& view) {
    const float zoom = TheViewerState().zoom;
    const QImage& display = view.DisplayImage();
    return zoom > 0.999f && zoom < 1.001f && !view.DisplayColoursConverted() &&
           display.width() == view.Pixels().width && display.height() == view.Pixels().height &&
           view.DisplayContentWidth() == display.width();
}

// The selection, or else the whole image at its own size (whatever the zoom), always opaque: the
// image's own pixels, as Save writes them, whatever the screen shows.
void Copy(CMainFrame& frame, long long) {
    const CVelloView* view = frame.View();
    if (!view || !view->HasPixels()) return;  // never the placeholder of a file nothing could read
    const std::optional<ImageRect> selection = view->SelectionInImage();
    if (!selection && DisplayIsTheOpaqueImage(*view)) {
        PutImageOnClipboard(view->DisplayImage());
        return;
    }
    const PixelImage& pixels = view->Pixels();
    PutImageOnClipboard(
        OpaqueClipboardImage(pixels, selection.value_or(ImageRect{0, 0, pixels.width, pixels.height})));
}

// What the window shows: the display image at the zoom in effect, without its padding columns.
void CopyFrame(CMainFrame& frame, long long) {
    const CVelloView* view = frame.View();
    if (!view || !view->HasPixels()) return;
    const QImage& display = view->DisplayImage();
    const int width = view->DisplayContentWidth();
    if (display.isNull() || width <= 0) return;
    PutImageOnClipboard(display.copy(0, 0, width, display.height()));
}

void PasteAs(CMainFrame& frame, PastedKind kind) {
    // Read first: a clipboard without a readable image changes nothing, not even the counter.
    PixelImage pixels = ReadClipboardPixels(kind);
    if (pixels.IsNull()) return;
    ViewerState& state = TheViewerState();
    if (!state.currentPath.empty() && !IsPastedImagePath(state.currentPath))
        state.pathBeforePaste = state.currentPath;
    // The stored counter wins, so the numbering goes on across runs; 32-bit unsigned like the stored value.
    auto counter = static_cast<std::uint32_t>(
                       ReadSettingInt("ClipboardCounter", static_cast<std::int32_t>(state.pasteCounter))) +
                   1u;
    std::string name = PastedImageName(kind, counter);
    if (name == state.currentPath) name = PastedImageName(kind, ++counter);  // a store set back meanwhile
    state.pasteCounter = counter;
    WriteSettingInt("ClipboardCounter", static_cast<std::int32_t>(counter));
    StagePastedPixels(name, pixels);
    frame.ShowPastedImage(name);
    PixelImage unclaimed = TakeStagedPastedPixels(name);
    FreeImage(unclaimed);
}

void Paste(CMainFrame& frame, long long) {
    PasteAs(frame, PastedKind::Plain);
}
void PasteWithTransparency(CMainFrame& frame, long long) {
    PasteAs(frame, PastedKind::WithTransparency);
}

// The full path as text (UTF-8, as file names are on this system).
void CopyFilename(CMainFrame&, long long) {
    const std::string& path = TheViewerState().currentPath;
    if (path.empty() || IsPastedImagePath(path)) return;
    PutTextOnClipboard(QFile::decodeName(path.c_str()));
}

constexpr CommandBinding kBindings[] = {
    {Cmd::Copy, Copy},
    {Cmd::CopyFrame, CopyFrame},
    {Cmd::Paste, Paste},
    {Cmd::PasteWithTransparency, PasteWithTransparency},
    {Cmd::CopyFilename, CopyFilename},
};

}  // namespace

CommandGroup ClipboardCommands() {
    return kBindings;
}

}  // namespace brivel
