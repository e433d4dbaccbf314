// Playing animations: the frame requests of the animation clock (and of Space on a paused
// animation), Pause and Restart.
#include "CommandGroups.h"
#include "CommandTable.h"
#include "MainFrame.h"
#include "ViewerState.h"

namespace brivel {
namespace {

// `generation` is the animation the request was made for; 0 asks for one more frame of whatever
// animation is shown. A request for an animation that has ended (a file changed since) is dropped.
void NextFrame(CMainFrame& frame, long long generation) {
    ViewerState& state = TheViewerState();
    if (!state.animationPresent) return;
    if (generation != 0 && generation != state.animationGeneration) return;
    frame.View()->AdvanceAnimation();
}

void PauseAnimation(CMainFrame& frame, long long) {
    ViewerState& state = TheViewerState();
    if (!state.animationPresent) return;
    state.animationPaused = state.animationPaused ? 0 : 1;
    frame.View()->ClearSelection();
    frame.View()->viewport()->update();
}

// The position goes past the last frame, so the source wraps and shows the first frame; a pause
// stays as it was.
void RestartAnimation(CMainFrame& frame, long long) {
    ViewerState& state = TheViewerState();
    if (!state.animationPresent) return;
    state.currentFrame = static_cast<int>(state.frameCount);
    frame.View()->AdvanceAnimation();
}

constexpr CommandBinding kBindings[] = {
    {Cmd::NextFrame, NextFrame},
    {Cmd::PauseAnimation, PauseAnimation},
    {Cmd::RestartAnimation, RestartAnimation},
};

}  // namespace

CommandGroup AnimationCommands() {
    return kBindings;
}

}  // namespace brivel
