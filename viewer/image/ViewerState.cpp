#include "ViewerState.h"

namespace brivel {

void ViewerState::ClearLoadFlags() {
    hasAlpha = 0;
    nativeDecode = 0;
    vectorSource = 0;
}

ViewerState& TheViewerState() {
    static ViewerState state;
    return state;
}

void ClearAnimation(ViewerState& state) {
    if (!state.animationPresent) return;
    std::lock_guard guard(state.lock);
    ++state.animationGeneration;
    state.animationPresent = 0;
    state.animationPaused = 0;
    state.currentFrame = 0;
    state.frameCount = 0;
    state.loopsPlayed = 0;
    state.gifDisposal = GifDisposalMemory{};
    FreeImage(state.canvas);
    FreeImage(state.savedCanvas);
    state.animationSource.reset();
    state.animationKind = AnimationKind::None;
}

int FrameDelay(const ViewerState& state, int index) {
    return state.animationSource ? state.animationSource->FrameDelay(index) : 100;
}

int PlayCount(const ViewerState& state) {
    return state.animationSource ? state.animationSource->PlayCount() : 0;
}

}  // namespace brivel
