// The lossless JPEG commands: rotations and flips of the current file in place, rotation by the
// EXIF orientation, and the crop to the selection and the grayscale copy into a file the user
// chooses. They change files on disk, never the pixels in memory; when the shown file was rewritten
// it is read again.
#include "CommandGroups.h"
#include "CommandTable.h"
#include "FileDialogRules.h"
#include "JpegTransform.h"
#include "MainFrame.h"
#include "ViewerState.h"
#include "ZoomMath.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace brivel {
namespace {

const QString kTransformFailed = QStringLiteral("Could not perform transformation");
const QString kNotJpeg = QStringLiteral("Not a valid jpeg file");
const QString kOverwrite = QStringLiteral("Overwrite existing file?");
constexpr const char* kJpegFilter = "Independent JPEG Group (*.jpg)|*.jpg||";

// Shows the rewritten current file: fitted again in fullscreen (unless the zoom is locked), a paused
// animation let go, read again from disk. The selection belonged to the old pixels.
void ShowRewrittenFile(CMainFrame& frame) {
    ViewerState& state = TheViewerState();
    frame.View()->ClearSelection();
    if (state.fullscreen && !state.lockZoom) state.zoom = kFitScreen;
    state.animationPaused = 0;
    frame.View()->Reload();
}

void RotateCurrentFile(CMainFrame& frame, JpegTurn turn) {
    const std::string path = TheViewerState().currentPath;
    if (!IsJpegExtension(path)) return;
    if (!RotateJpegFile(path, turn)) {
        frame.Prompts().error(kTransformFailed);
        return;
    }
    ShowRewrittenFile(frame);
}

template <JpegTurn Turn>
void Rotate(CMainFrame& frame, long long) {
    RotateCurrentFile(frame, Turn);
}

void RotateAutomatic(CMainFrame& frame, long long) {
    const std::string path = TheViewerState().currentPath;
    if (!IsJpegExtension(path)) return;
    switch (RotateByOrientation(path).outcome) {
        case AutoRotateOutcome::NothingToDo:
            return;
        case AutoRotateOutcome::Failed:
            frame.Prompts().error(kTransformFailed);
            return;
        case AutoRotateOutcome::Rotated:
            ShowRewrittenFile(frame);
            return;
    }
}

// Asks where the lossless copy goes (proposing `proposed`), whether an existing file may be
// replaced, then writes it with `transform`. A failure is reported and leaves the chosen file as it
// was; when the shown file itself was replaced, it is shown again.
void WriteLosslessCopy(CMainFrame& frame, const std::string& current, const std::string& proposed,
                       const std::function<bool(const std::string& chosen)>& transform) {
    frame.LeaveFullscreen();
    QStringList filters;
    for (const std::string& entry : QtFiltersFromPipeText(kJpegFilter))
        filters << QString::fromStdString(entry);
    int filter = 1;
    const QString folder = QString::fromStdString(SaveStartFolder(proposed));
    const QString name = QFileInfo(QString::fromStdString(proposed)).fileName();
    const QString chosenText = frame.Prompts().saveFile(filters, folder, name, filter);
    if (chosenText.isEmpty()) return;
    const std::string chosen = chosenText.toStdString();
    if (QFileInfo::exists(chosenText) && !frame.Prompts().question(kOverwrite)) return;
    const bool replacesShownFile = ResolvesToSameFile(current, chosen);
    if (!transform(chosen)) {
        frame.Prompts().error(kTransformFailed);
        return;
    }
    if (replacesShownFile) ShowRewrittenFile(frame);
}

void LosslessCrop(CMainFrame& frame, long long) {
    const std::string current = TheViewerState().currentPath;
    if (!IsValidJpegFile(current)) {
        frame.Prompts().error(kNotJpeg);
        return;
    }
    const auto selection = frame.View()->SelectionInImage();
    if (!selection || selection->Width() <= 0 || selection->Height() <= 0) return;
    const std::string region =
        CropRegionText(static_cast<unsigned>(selection->left), static_cast<unsigned>(selection->top),
                       static_cast<unsigned>(selection->right), static_cast<unsigned>(selection->bottom));
    WriteLosslessCopy(frame, current, ProposedCropName(current),
                      [&](const std::string& chosen) { return LosslessCropFile(current, chosen, region); });
}

void LosslessGrayscale(CMainFrame& frame, long long) {
    const std::string current = TheViewerState().currentPath;
    if (!IsValidJpegFile(current)) {
        frame.Prompts().error(kNotJpeg);
        return;
    }
    WriteLosslessCopy(frame, current, ProposedGrayName(current),
                      [&](const std::string& chosen) { return LosslessGrayscaleFile(current, chosen); });
}

constexpr CommandBinding kBindings[] = {
    {Cmd::JpegRotate90, Rotate<JpegTurn::Rotate90>},
    {Cmd::JpegRotate180, Rotate<JpegTurn::Rotate180>},
    {Cmd::JpegRotate270, Rotate<JpegTurn::Rotate270>},
    {Cmd::JpegRotate360, Rotate<JpegTurn::StripMetadata>},
    {Cmd::JpegRotateAuto, RotateAutomatic},
    {Cmd::JpegFlipVertical, Rotate<JpegTurn::FlipVertical>},
    {Cmd::JpegFlipHorizontal, Rotate<JpegTurn::FlipHorizontal>},
    {Cmd::LosslessCrop, LosslessCrop},
    {Cmd::JpegGrayscale, LosslessGrayscale},
};

}  // namespace

CommandGroup JpegCommands() {
    return kBindings;
}

}  // namespace brivel
