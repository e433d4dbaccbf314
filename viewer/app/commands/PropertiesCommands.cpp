// Properties of the shown image, and its GPS position in the browser.
#include "CommandGroups.h"
#include "CommandTable.h"
#include "MainFrame.h"
#include "PastedImage.h"
#include "PropertiesDlg.h"
#include "PropertiesReport.h"
#include "PropertiesSources.h"
#include "ViewerState.h"

#include <QUrl>

#include <string>

namespace brivel {
namespace {

// The link as the report writes it ends with its line break; the browser gets it without.
void OpenMapLink(CMainFrame& frame, std::string link) {
    while (!link.empty() && (link.back() == '\n' || link.back() == '\r')) link.pop_back();
    const QUrl url(QString::fromStdString(link), QUrl::StrictMode);
    if (url.isValid()) frame.Prompts().openUrl(url);
}

void ShowProperties(CMainFrame& frame, long long) {
    ViewerState& state = TheViewerState();
    if (state.currentPath.empty()) return;
    // The dialog is shown over the window, not over fullscreen, which comes back afterwards.
    const bool wasFullscreen = state.fullscreen;
    if (wasFullscreen) frame.ToggleFullscreen();
    CVelloView* view = frame.View();
    const PixelImage shown = view->HasPixels() ? view->Pixels() : PixelImage{};
    const std::string path = state.currentPath;
    const AnimationFacts animation = AnimationFactsOf(state);
    const PropertiesInputs inputs =
        GatherPropertiesInputs(shown, path, IsPastedImagePath(path), state.exif, animation);
    const PropertiesReport report = BuildPropertiesReport(inputs, state, state.exif, animation);
    CPropertiesDlg dialog(
        QString::fromStdString(path), report, [&frame](const std::string& link) { OpenMapLink(frame, link); },
        &frame);
    dialog.exec();
    if (wasFullscreen && !state.fullscreen) frame.ToggleFullscreen();
}

void OpenGoogleMaps(CMainFrame& frame, long long) {
    const ViewerState& state = TheViewerState();
    std::string link;
    // The command may also arrive from a joystick button or a gesture, without the menu's check.
    if (state.currentPath.empty() || !state.exif.IsExif || !BuildMapLink(state.exif, link)) return;
    OpenMapLink(frame, link);
}

constexpr CommandBinding kBindings[] = {
    {Cmd::Properties, ShowProperties},
    {Cmd::GoogleMaps, OpenGoogleMaps},
};

}  // namespace

CommandGroup PropertiesCommands() {
    return kBindings;
}

}  // namespace brivel
