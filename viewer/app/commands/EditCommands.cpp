// The commands that change the shown image in memory. Each runs an operation of the edit library
// through the view's one entry point for edits, which keeps the undo snapshot and re-installs.
#include "CommandGroups.h"
#include "CommandTable.h"
#include "Geometry.h"
#include "MainFrame.h"

namespace brivel {
namespace {

void RotateLeft(CMainFrame& frame, long long) {
    frame.View()->ApplyEdit([](PixelImage& image) { return RotateQuarterTurn(image, false); });
}

void RotateRight(CMainFrame& frame, long long) {
    frame.View()->ApplyEdit([](PixelImage& image) { return RotateQuarterTurn(image, true); });
}

constexpr CommandBinding kBindings[] = {
    {cmd::RotateLeft, RotateLeft},
    {cmd::RotateRight, RotateRight},
};

}  // namespace

CommandGroup EditCommands() { return kBindings; }

}  // namespace brivel
