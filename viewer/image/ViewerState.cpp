#include "ViewerState.h"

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
