// The commands that change the geometry or the colours of the shown image in memory: turns, flips,
// crop, trimming the selection, joins, the pixel filters and dithering. Each runs an operation of the
// edit library through the view's one entry point for edits, which keeps the undo snapshot and
// installs the result again.
#include "CommandGroups.h"
#include "CommandTable.h"
#include "Dither.h"
#include "EditHelpers.h"
#include "Filters.h"
#include "GeneralImageLoader.h"
#include "Geometry.h"
#include "MainFrame.h"

#include <string>
#include <vector>

namespace brivel {
namespace {

EditResult TurnLeft(PixelImage& image) {
    return RotateQuarterTurn(image, false);
}
EditResult TurnRight(PixelImage& image) {
    return RotateQuarterTurn(image, true);
}

template <DitherMethod Method>
EditResult DitherWith(PixelImage& image) {
    return Dither(image, Method);
}

// Selects the whole image when nothing is selected, then shrinks the selection to exclude a uniform
// border. Only the selection changes.
void TrimSelection(CMainFrame& frame, long long) {
    CVelloView* view = frame.View();
    if (!view->HasPixels()) return;
    const PixelImage& image = view->Pixels();
    if (!view->HasSelection()) view->SetSelection(1, 1, image.width, image.height);
    const std::optional<ImageRect> selection = view->SelectionInImage();
    if (!selection) return;
    const std::optional<ImageRect> trimmed = TrimBorders(image, *selection);
    if (trimmed) view->SelectImageRect(*trimmed);
}

// Asks for files and joins them one after the other onto the given side. The first file that cannot
// be loaded ends the series with a message; those joined so far stay.
template <JoinSide Side>
void Join(CMainFrame& frame, long long) {
    frame.LeaveFullscreen();
    const QStringList chosen = AskForImageFiles(frame, true);
    if (chosen.isEmpty()) return;
    std::vector<std::string> paths;
    for (const QString& path : chosen) paths.push_back(path.toStdString());
    const char* message = nullptr;
    frame.View()->ApplyEdit([&](PixelImage& image) {
        return JoinImageFiles(image, paths, Side, GeneralImageLoader(), &message);
    });
    if (message) frame.Prompts().error(QString::fromUtf8(message));
}

constexpr CommandBinding kBindings[] = {
    {cmd::RotateLeft, RunOnImage<TurnLeft>},
    {cmd::RotateRight, RunOnImage<TurnRight>},
    {cmd::UpsideDown, RunOnImage<TurnUpsideDown>},
    {cmd::FlipVertical, RunOnImage<FlipVertical>},
    {cmd::FlipHorizontal, RunOnImage<FlipHorizontal>},
    {cmd::LeftRightSwap, RunOnImage<SwapHalves>},
    {cmd::Crop, RunOnSelection<CropImage>},
    {cmd::TrimBorders, TrimSelection},
    {cmd::JoinAbove, Join<JoinSide::Above>},
    {cmd::JoinRight, Join<JoinSide::Right>},
    {cmd::JoinLeft, Join<JoinSide::Left>},
    {cmd::JoinBelow, Join<JoinSide::Below>},

    {cmd::Sharpen, RunOnImage<Sharpen>},
    {cmd::SharpenMore, RunOnImage<SharpenMore>},
    {cmd::Soften, RunOnImage<Soften>},
    {cmd::Blur, RunOnImage<Blur>},
    {cmd::Pixelate, RunOnSelection<Pixelate>},
    {cmd::Outline, RunOnImage<OutlineFrame>},
    {cmd::Negative, RunOnImage<Negative>},
    {cmd::Grayscale, RunOnImage<Grayscale>},
    {cmd::BlackAndWhite, RunOnImage<BlackAndWhite>},

    {cmd::FloydSteinberg, RunOnImage<DitherWith<DitherMethod::FloydSteinberg>>},
    {cmd::OrderedDither, RunOnImage<DitherWith<DitherMethod::Ordered>>},
    {cmd::Burkes, RunOnImage<DitherWith<DitherMethod::Burkes>>},
    {cmd::Stucki, RunOnImage<DitherWith<DitherMethod::Stucki>>},
    {cmd::ThresholdDither, RunOnImage<DitherWith<DitherMethod::Threshold>>},
};

}  // namespace

CommandGroup EditCommands() {
    return kBindings;
}

}  // namespace brivel
