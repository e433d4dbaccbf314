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
    {Cmd::RotateLeft, RunOnImage<TurnLeft>},
    {Cmd::RotateRight, RunOnImage<TurnRight>},
    {Cmd::UpsideDown, RunOnImage<TurnUpsideDown>},
    {Cmd::FlipVertical, RunOnImage<FlipVertical>},
    {Cmd::FlipHorizontal, RunOnImage<FlipHorizontal>},
    {Cmd::LeftRightSwap, RunOnImage<SwapHalves>},
    {Cmd::Crop, RunOnSelection<CropImage>},
    {Cmd::TrimBorders, TrimSelection},
    {Cmd::JoinAbove, Join<JoinSide::Above>},
    {Cmd::JoinRight, Join<JoinSide::Right>},
    {Cmd::JoinLeft, Join<JoinSide::Left>},
    {Cmd::JoinBelow, Join<JoinSide::Below>},

    {Cmd::Sharpen, RunOnImage<Sharpen>},
    {Cmd::SharpenMore, RunOnImage<SharpenMore>},
    {Cmd::Soften, RunOnImage<Soften>},
    {Cmd::Blur, RunOnImage<Blur>},
    {Cmd::Pixelate, RunOnSelection<Pixelate>},
    {Cmd::Outline, RunOnImage<OutlineFrame>},
    {Cmd::Negative, RunOnImage<Negative>},
    {Cmd::Grayscale, RunOnImage<Grayscale>},
    {Cmd::BlackAndWhite, RunOnImage<BlackAndWhite>},

    {Cmd::FloydSteinberg, RunOnImage<DitherWith<DitherMethod::FloydSteinberg>>},
    {Cmd::OrderedDither, RunOnImage<DitherWith<DitherMethod::Ordered>>},
    {Cmd::Burkes, RunOnImage<DitherWith<DitherMethod::Burkes>>},
    {Cmd::Stucki, RunOnImage<DitherWith<DitherMethod::Stucki>>},
    {Cmd::ThresholdDither, RunOnImage<DitherWith<DitherMethod::Threshold>>},
};

}  // namespace

CommandGroup EditCommands() {
    return kBindings;
}

}  // namespace brivel
