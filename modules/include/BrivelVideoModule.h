/* The interface of the video module FFmpegDLL.so, which decodes the frames of MP4 and WebM files for
 * the viewer. The viewer finds the module in its program folder, else on the library search path,
 * binds the six functions below by name once per run, and plays the frames as an animation.
 *
 *   BrivelVideoContext* AllocFFmpeg(void);
 *       A new, closed context (NULL when memory runs out). Owned by the module.
 *   void FreeFFmpeg(BrivelVideoContext* context);
 *       Closes the context if it is open, then frees it.
 *   int OpenFFmpeg(const char* path, BrivelVideoContext* context);
 *       Opens a local video file (an already open context is closed first). Exactly 1 means open, and
 *       the public fields below are filled. Only local files are read, and only MP4/QuickTime and
 *       Matroska/WebM containers: a file with another content (a streaming playlist named ".mp4",
 *       for example, which would fetch other files) is refused.
 *   int DecodeFFmpeg(BrivelVideoContext* context, void* frame);
 *       Decodes the next frame into `frame`: width x height pixels of 4 bytes (blue, green, red,
 *       alpha 255), rows top-down, no padding. Non-zero when a frame was written; 0 at the end of the
 *       stream or when decoding fails.
 *   int SeekFFmpeg(BrivelVideoContext* context, int milliseconds);
 *       Moves to the key frame at or before the time; the next decode delivers a frame from there.
 *       Non-zero on success.
 *   void CloseFFmpeg(BrivelVideoContext* context);
 *       Releases the decoder and the file; the context can be opened again.
 *
 * The functions are called on one thread at a time.
 */
#ifndef BRIVEL_VIDEO_MODULE_H
#define BRIVEL_VIDEO_MODULE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The first 32 bytes belong to the module. The viewer reads the five fields after them, at the fixed
 * byte offsets 32 to 48, after a successful open; their values are unspecified otherwise. */
typedef struct BrivelVideoContext {
    union {
        void* state; /* the module's decoder state */
        unsigned char bytes[32];
    } module;
    int32_t audioStream;  /* the stream number of the first audio stream; -1 without audio */
    int32_t width;        /* frame width in pixels */
    int32_t height;       /* frame height in pixels */
    int32_t durationMs;   /* duration in milliseconds; 0 when the file does not say */
    int32_t frameRate100; /* frames per second times 100 (2500 for 25); 0 when unknown */
} BrivelVideoContext;

#ifdef __cplusplus
#define BRIVEL_VIDEO_ASSERT(condition, text) static_assert(condition, text)
#else
#define BRIVEL_VIDEO_ASSERT(condition, text) _Static_assert(condition, text)
#endif
BRIVEL_VIDEO_ASSERT(offsetof(BrivelVideoContext, audioStream) == 32, "audio stream at byte 32");
BRIVEL_VIDEO_ASSERT(offsetof(BrivelVideoContext, width) == 36, "width at byte 36");
BRIVEL_VIDEO_ASSERT(offsetof(BrivelVideoContext, height) == 40, "height at byte 40");
BRIVEL_VIDEO_ASSERT(offsetof(BrivelVideoContext, durationMs) == 44, "duration at byte 44");
BRIVEL_VIDEO_ASSERT(offsetof(BrivelVideoContext, frameRate100) == 48, "frame rate at byte 48");
#undef BRIVEL_VIDEO_ASSERT

typedef BrivelVideoContext* (*AllocFFmpegFunction)(void);
typedef void (*FreeFFmpegFunction)(BrivelVideoContext* context);
typedef int (*OpenFFmpegFunction)(const char* path, BrivelVideoContext* context);
typedef int (*DecodeFFmpegFunction)(BrivelVideoContext* context, void* frame);
typedef int (*SeekFFmpegFunction)(BrivelVideoContext* context, int milliseconds);
typedef void (*CloseFFmpegFunction)(BrivelVideoContext* context);

#ifdef __cplusplus
}
#endif

#endif
