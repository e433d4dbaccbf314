#include "ViewerState.h"

#include <algorithm>
#include <cstring>

namespace brivel {

void ViewerState::ClearLoadFlags() {
    hasAlpha = 0;
    nativeDecode = 0;
    vectorSource = 0;
}

DecodeFacts DecodeFacts::Unwritten() {
    DecodeFacts facts;
    for (int* field : {&facts.hasAlpha, &facts.nativeDecode, &facts.vectorSource, &facts.jpegColourSpace,
                       &facts.jpegProgressive, &facts.pngColourType, &facts.pngBitDepth,
                       &facts.gifColourResolution, &facts.webpHasAlpha, &facts.webpLossless})
        *field = kUnset;
    return facts;
}

void DecodeFacts::TakeWritten(const DecodeFacts& written) {
    auto take = [](int& target, int value) {
        if (value != kUnset) target = value;
    };
    take(hasAlpha, written.hasAlpha);
    take(nativeDecode, written.nativeDecode);
    take(vectorSource, written.vectorSource);
    take(jpegColourSpace, written.jpegColourSpace);
    take(jpegProgressive, written.jpegProgressive);
    take(pngColourType, written.pngColourType);
    take(pngBitDepth, written.pngBitDepth);
    take(gifColourResolution, written.gifColourResolution);
    take(webpHasAlpha, written.webpHasAlpha);
    take(webpLossless, written.webpLossless);
    if (written.gifVersion[0] != 0) std::memcpy(gifVersion, written.gifVersion, sizeof gifVersion);
}

ViewerState& TheViewerState() {
    static ViewerState state;
    return state;
}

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
    state.gifDisposal = GifDisposalMemory{};
    FreeImage(state.canvas);
    FreeImage(state.savedCanvas);
    state.animationSource.reset();
    state.animationKind = AnimationKind::None;
}

void PublishAnimationTiming(ViewerState& state) {
    std::lock_guard guard(state.lock);
    if (!state.animationPresent || !state.animationSource) return;
    const AnimationSource& source = *state.animationSource;
    auto timing = std::make_shared<AnimationTiming>();
    timing->generation = state.animationGeneration;
    timing->playCount = source.PlayCount();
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

int FrameDelay(const ViewerState& state, int index) {
    return state.animationSource ? state.animationSource->FrameDelay(index) : 100;
}

int PlayCount(const ViewerState& state) {
    return state.animationSource ? state.animationSource->PlayCount() : 0;
}

}  // namespace brivel
