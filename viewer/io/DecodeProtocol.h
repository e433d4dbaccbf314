#pragma once
// The messages between the viewer and a decode worker. Fixed-size records of plain values: the worker
// is not trusted, so the viewer checks every number it reads (sizes against the memory file that
// carries the pixels, counts against their limits) before it uses one.
#include "DecodeFacts.h"
#include "ExifInfo.h"
#include "StillDecode.h"

#include <cstdint>

namespace brivel::decode_protocol {

inline constexpr std::uint32_t kMagic = 0x42445231;  // "BDR1"
inline constexpr std::size_t kMaxPathBytes = 4096;

enum class Job : std::uint32_t {
    ImageFile = 1,  // any file into pixels, no animation (converter, Join, Load From Image, thumbnails)
    ViewFile = 2,   // the view's load: with animation, the system bitmap at 100 %, EXIF and profile
    StillFile = 3,  // a still image ahead of time (prefetch), or "the view must load it itself"
    NextFrame = 4,  // the next frame of the animation this worker set up
    Drawing = 5,    // a drawing rendered at width x height (0 x 0: its own size)
    Thumbnail = 6,  // decoded for a thumbnail whose longer side is `width`
};

struct Request {
    std::uint32_t magic = kMagic;
    Job job = Job::ImageFile;
    double zoom = 1.0;
    std::int32_t currentFrame = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t pathBytes = 0;
    char path[kMaxPathBytes] = {};  // not 0-terminated when pathBytes is kMaxPathBytes
    // The plug-in folder the viewer uses, which the worker may read (0-terminated): the settings
    // are read once by the viewer, not by every worker.
    char pluginFolder[kMaxPathBytes] = {};
    // ViewFile: send notes of the final top rows of a large image before the answer.
    std::int32_t reportRows = 0;
    // ViewFile: above 0, also send a smaller picture of a large JPEG, at least this long on its longer
    // side, made while the full decode runs.
    std::int32_t previewLongest = 0;
};

// The variable-length parts of an answer (the embedded colour profile, the frame delays) travel in a
// second memory file, in this order.
inline constexpr std::uint32_t kMaxProfileBytes = 64u << 20;
inline constexpr std::uint32_t kMaxDelays = 1u << 20;

struct Answer {
    std::uint32_t magic = kMagic;
    std::int32_t status = 0;  // 1 pixels follow; 0 nothing decoded; for StillFile see StillOutcome
    std::int32_t width = 0;
    std::int32_t height = 0;
    DecodeFacts facts = DecodeFacts::Unwritten();
    std::int32_t typeCode = 0;
    std::int64_t fileSize = 0;
    std::int32_t fullWidth = 0;  // Thumbnail: the file's own size, before scaling
    std::int32_t fullHeight = 0;
    std::int32_t systemBitmap = 0;  // the pixels are the system decoder's bitmap, shown as it is
    std::int32_t stillOutcome = 0;  // StillOutcome, for StillFile
    FileIdentity identity;
    ExifInfo exif{};
    std::uint32_t profileBytes = 0;
    // The animation, when one was set up.
    std::int32_t animationKind = 0;  // AnimationKind
    std::int32_t frame = 0;
    std::int32_t frameCount = 0;
    std::int32_t playCount = 0;
    std::int32_t delaysVary = 1;
    std::uint32_t delayCount = 0;  // FrameDelay(0 .. delayCount - 1) follow the profile
    std::int64_t totalDurationMs = 0;
    std::int32_t hasVideoFacts = 0;
    std::int32_t videoHasAudio = 0;
    std::int32_t videoFrameRateHundredths = 0;
    std::int32_t videoDurationMs = 0;
    // For NextFrame: whether the step succeeded and whether the canvas is a new block (its memory
    // file comes with the answer).
    std::int32_t stepped = 0;
    std::int32_t newCanvas = 0;
    std::uint64_t canvasToken = 0;  // names the worker's block that is now the canvas
    // Above 0, this is a note, not the answer: rows 0 .. rowsReady - 1 of the pixel block (its memory
    // file comes with the note; width and height are the image's) are final, and profileBytes says
    // whether the file carries a profile. The answer follows.
    std::int32_t rowsReady = 0;
    // 1: this is a note, not the answer: a smaller picture of the whole image (width x height; its
    // memory file comes with the note, the profile as with rowsReady) whose full size is fullWidth x
    // fullHeight. The answer follows.
    std::int32_t preview = 0;
};

// Notes are sent only for images at least this large: smaller ones are decoded before a note matters.
inline constexpr std::int64_t kMinPixelsForRowNotes = 2'000'000;

}  // namespace brivel::decode_protocol
