// The Transparency submenu: the colour under transparent pixels, the alpha layer as a grey image,
// making the image opaque, the background colour made transparent, and alpha from another file.
// Only the first two change colours; the others change alpha bytes only, which the display does not
// show, so they do not install the image again.
#include "CommandGroups.h"
#include "CommandTable.h"
#include "EditHelpers.h"
#include "GeneralImageLoader.h"
#include "MainFrame.h"
#include "Transparency.h"

namespace brivel {
namespace {

EditResult RemoveTransparencyKeepingUndo(PixelImage& image) {
    return RemoveTransparency(image, true);
}

// Asks for a mask image of the same size and takes the alpha bytes from its blue bytes.
void LoadFromImage(CMainFrame& frame, long long) {
    frame.LeaveFullscreen();
    const QStringList chosen = AskForImageFiles(frame, false);
    if (chosen.isEmpty()) return;
    const std::string path = chosen.first().toStdString();
    const char* message = nullptr;
    EditOptions options;
    options.reinstall = false;
    frame.View()->ApplyEdit(
        [&](PixelImage& image) {
            return LoadAlphaFromFile(image, path.c_str(), GeneralImageLoader(), &message);
        },
        options);
    if (message) frame.Prompts().error(QString::fromUtf8(message));
}

constexpr CommandBinding kBindings[] = {
    {Cmd::ToggleTransparency, RunOnImage<ToggleTransparency>},
    {Cmd::ViewTransparencyOnly, RunOnImage<ShowAlphaLayer>},
    {Cmd::RemoveTransparency, RunOnImage<RemoveTransparencyKeepingUndo, false>},
    {Cmd::SetToBackground, RunOnImage<SetBackgroundTransparent, false>},
    {Cmd::FillFromBackground, RunOnImage<FillFromBackground, false>},
    {Cmd::LoadTransparency, LoadFromImage},
};

}  // namespace

CommandGroup TransparencyCommands() {
    return kBindings;
}

}  // namespace brivel
