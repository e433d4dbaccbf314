#include "Video.h"

#include "LibrarySymbols.h"
#include "ProgramPath.h"
#include "VideoFacts.h"

#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace brivel {
namespace {

// What an open context says about its stream.
struct StreamFacts {
    int width = 0, height = 0;
    int audioStream = -1;      // -1: no audio
    int durationMs = 0;        // 0: unknown
    int frameRate100 = 0;      // frames per second x 100; 0: unknown
    long long frameCount = 0;  // 0: unknown
};

struct ContextCloser {
    const VideoModule* module;
    void operator()(BrivelVideoContext* context) const {
        if (context) module->free(context);  // closes it first
    }
};
using ContextHandle = std::unique_ptr<BrivelVideoContext, ContextCloser>;

// Opens `path` in `context` and takes its facts. False when the module refuses the file or its frame
// size is not one the viewer can hold.
bool OpenContext(const VideoModule& module, BrivelVideoContext* context, const std::string& path,
                 StreamFacts& facts) {
    if (module.open(path.c_str(), context) != 1) return false;
    if (!PixelSizeFits(context->width, context->height)) return false;
    facts.width = context->width;
    facts.height = context->height;
    facts.audioStream = context->audioStream;
    facts.durationMs = std::max(0, context->durationMs);
    facts.frameRate100 = std::max(0, context->frameRate100);
    facts.frameCount = VideoFrameCount(facts.durationMs, facts.frameRate100);
    return true;
}

// A playing video: the open context, the frame buffer the module decodes into, the position.
class VideoAnimation final : public FrameAnimation, public VideoFacts {
public:
    VideoAnimation(const VideoModule& module, ContextHandle context, PixelBuffer frame, std::string path,
                   const StreamFacts& facts)
        : module_(module),
          context_(std::move(context)),
          frame_(std::move(frame)),
          path_(std::move(path)),
          facts_(facts) {}

    [[nodiscard]] AnimationKind Kind() const override { return AnimationKind::Video; }
    [[nodiscard]] int FrameCount() const override {
        return static_cast<int>(std::min<long long>(facts_.frameCount, INT_MAX));
    }
    [[nodiscard]] long long TotalDurationMs() const override { return facts_.durationMs; }
    bool NextFrame(PixelImage& canvas, int& currentFrame) override {
        if (!Advance(currentFrame)) return false;
        ExchangeWith(canvas);
        currentFrame = index_;
        return true;
    }

    [[nodiscard]] int FrameDelay(int) const override { return VideoFrameDelay(facts_.frameRate100); }
    [[nodiscard]] int PlayCount() const override { return 0; }
    [[nodiscard]] bool DelaysVary() const override { return false; }

    [[nodiscard]] bool HasAudio() const override { return facts_.audioStream >= 0; }
    [[nodiscard]] int FrameRateHundredths() const override { return facts_.frameRate100; }
    [[nodiscard]] int DurationMs() const override { return facts_.durationMs; }

    // The next frame into the frame buffer; `position` is where the viewer believes the video is.
    // False when the file cannot be read from its start again.
    bool Advance(int position) {
        const bool restart = position != index_;
        const long long next = static_cast<long long>(index_) + 1;
        const bool counted = facts_.frameCount > 0;
        if (!restart && (!counted || next < facts_.frameCount) && next <= INT_MAX &&
            module_.decode(context_.get(), frame_.get()) != 0) {
            index_ = static_cast<int>(next);
            return true;
        }
        // From the start: the end was reached, decoding failed, or the viewer asked for it.
        index_ = 0;
        StreamFacts reopened;
        if (!OpenContext(module_, context_.get(), path_, reopened)) return false;
        if (reopened.width != facts_.width || reopened.height != facts_.height) return false;
        return module_.decode(context_.get(), frame_.get()) != 0;
    }

    [[nodiscard]] int Index() const { return index_; }

    // The frame just decoded becomes the canvas; the block that was shown until now is where the next
    // frame is decoded. Both blocks have the frame's size. This hands the view a block the module
    // does not write to without copying a whole frame each time.
    void ExchangeWith(PixelImage& canvas) {
        Pixel* decoded = frame_.release();
        frame_.reset(canvas.pixels);
        canvas.pixels = decoded;
    }

private:
    const VideoModule& module_;
    ContextHandle context_;
    PixelBuffer frame_;
    std::string path_;
    StreamFacts facts_;
    int index_ = 0;
};

void CopyFrame(const Pixel* frame, PixelImage& canvas) {
    std::memcpy(canvas.pixels, frame, canvas.PixelCount() * sizeof(Pixel));
}

}  // namespace

int VideoFrameDelay(int frameRate100) {
    return frameRate100 > 0 ? 100000 / frameRate100 : 100;
}

long long VideoFrameCount(int durationMs, int frameRate100) {
    if (durationMs <= 0 || frameRate100 <= 0) return 0;
    return static_cast<long long>(durationMs) * frameRate100 / 100000;
}

const VideoModule* BindVideoModule(const std::string& libraryPath) {
    // Bindings stay for the whole run, like the libraries; binding a file again gives the same one.
    static std::mutex lock;
    static std::map<std::string, VideoModule> bound;
    std::lock_guard guard(lock);
    if (const auto it = bound.find(libraryPath); it != bound.end()) return &it->second;
    void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    VideoModule module;
    const bool complete = ResolveSymbol(library, "AllocFFmpeg", module.alloc) &&
                          ResolveSymbol(library, "FreeFFmpeg", module.free) &&
                          ResolveSymbol(library, "OpenFFmpeg", module.open) &&
                          ResolveSymbol(library, "DecodeFFmpeg", module.decode) &&
                          ResolveSymbol(library, "SeekFFmpeg", module.seek) &&
                          ResolveSymbol(library, "CloseFFmpeg", module.close);
    if (!complete) {
        dlclose(library);
        return nullptr;
    }
    return &bound.emplace(libraryPath, module).first->second;
}

const VideoModule* TheVideoModule() {
    static const VideoModule* const module = [] {
        const std::string folder = ProgramFolder();
        const VideoModule* found = folder.empty() ? nullptr : BindVideoModule(folder + "/FFmpegDLL.so");
        return found ? found : BindVideoModule("FFmpegDLL.so");
    }();
    return module;
}

bool IsVideoAvailable() {
    return TheVideoModule() != nullptr;
}

DecodedImage OpenVideo(const VideoModule* module, const std::string& path, bool animate) {
    DecodedImage decoded;
    if (!module) return decoded;
    ContextHandle context(module->alloc(), ContextCloser{module});
    if (!context) return decoded;
    StreamFacts facts;
    if (!OpenContext(*module, context.get(), path, facts)) return decoded;
    PixelBuffer frame(AllocatePixels(facts.width, facts.height));
    if (!frame || module->decode(context.get(), frame.get()) == 0) return decoded;
    decoded.facts.hasAlpha = 0;
    decoded.facts.nativeDecode = 1;

    // A video of one frame is a still image, as a one-frame GIF is.
    if (!animate || facts.frameCount == 1) {
        decoded.image = PixelImage{frame.release(), facts.width, facts.height};
        return decoded;
    }

    PixelImage canvas = AllocateImage(facts.width, facts.height);
    if (canvas.IsNull()) return decoded;
    CopyFrame(frame.get(), canvas);
    decoded.image = canvas;
    decoded.animation =
        std::make_unique<VideoAnimation>(*module, std::move(context), std::move(frame), path, facts);
    return decoded;
}

DecodedImage OpenVideo(const std::string& path, bool animate) {
    return OpenVideo(TheVideoModule(), path, animate);
}

}  // namespace brivel
