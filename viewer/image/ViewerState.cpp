/*
 * Holds the one viewer state of the process and runs its animation from start to end.
 * StartAnimation takes over the canvas and the source, NextAnimationFrame has the source draw into
 * that canvas, and ClearAnimation releases both. Clearing also moves the generation on, and
 * published timing carries that number, which ties it to one animation.
 */
#include "ViewerState.h"

#include <algorithm>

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

// Steps from 2147483647 to -2147483648, and from -1 straight to 1.
int NextGeneration(int generation) {
    // Unsigned arithmetic wraps without undefined behaviour; 0 is reserved for unconditional steps.
    const auto next = static_cast<int>(static_cast<unsigned>(generation) + 1u);
    return next == 0 ? 1 : next;
}

void ClearAnimation(ViewerState& state) {
    if (!state.animationPresent) return;
    std::lock_guard guard(state.lock);
    state.animationGeneration = NextGeneration(state.animationGeneration);
    state.animationPresent = 0;
    state.animationPaused = 0;
    state.currentFrame = 0;
    state.frameCount = 0;
    state.loopsPlayed = 0;
    // Image handles that NextAnimationFrame returned point to this same block and are dangling
    // from here on.
    FreeImage(state.canvas);
    state.animationSource.reset();
    state.animationKind = AnimationKind::None;
}

void StartAnimation(ViewerState& state, std::unique_ptr<FrameAnimation> animation, PixelImage canvas,
                    int frame) {
    // ClearAnimation takes the same lock again, so it has to be a recursive one. The new canvas
    // must not be the current one, which that call frees.
    std::lock_guard guard(state.lock);
    ClearAnimation(state);
    state.canvas = canvas;
    // Kind and frame count are read before the move below, which leaves `animation` null.
    state.animationKind = animation->Kind();
    state.frameCount = animation->FrameCount();
    state.currentFrame = frame;
    state.animationSource = std::move(animation);
    state.animationPresent = 1;
}

PixelImage NextAnimationFrame(ViewerState& state) {
    std::lock_guard guard(state.lock);
    if (!state.animationPresent || !state.animationSource || state.canvas.IsNull()) return {};
    // The source works on a copy, so currentFrame stays unchanged when it fails.
    int frame = state.currentFrame;
    if (!state.animationSource->NextFrame(state.canvas, frame)) return {};
    state.currentFrame = frame;
    return state.canvas;
}

// The source pointer is only borrowed and ends with the animation.
AnimationFacts AnimationFactsOf(const ViewerState& state) {
    return AnimationFacts{state.animationPresent != 0, state.animationKind, state.frameCount.load(),
                          state.animationSource.get()};
}

void PublishAnimationTiming(ViewerState& state) {
    std::lock_guard guard(state.lock);
    if (!state.animationPresent || !state.animationSource) return;
    const AnimationSource& source = *state.animationSource;
    auto timing = std::make_shared<AnimationTiming>();
    timing->generation = state.animationGeneration;
    timing->playCount = source.PlayCount();
    // Varying delays are listed frame by frame; otherwise the list stays empty and the delay of
    // frame 0 stands for all.
    if (source.DelaysVary()) {
        const int count = state.frameCount;
        timing->delays.reserve(static_cast<std::size_t>(std::max(0, count)));
        for (int i = 0; i < count; ++i) timing->delays.push_back(source.FrameDelay(i));
        timing->otherDelay = 100;
    } else {
        timing->otherDelay = source.FrameDelay(0);
    }
    state.animationSignal.Publish(std::move(timing));
}

// Takes no lock, so the caller must keep the animation from being cleared during the call.
int FrameDelay(const ViewerState& state, int index) {
    return state.animationSource ? state.animationSource->FrameDelay(index) : 100;
}

int PlayCount(const ViewerState& state) {
    return state.animationSource ? state.animationSource->PlayCount() : 0;
}

}  // namespace brivel
