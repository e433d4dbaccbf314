#pragma once
// Every decode of a file's content runs in a decode worker: a process of its own, walled in before it
// reads the file (see DecodeSandbox.h), that hands its pixels back in a memory file the viewer maps.
// A worker that crashes, is ended by its filter, runs out of its limits or passes its deadline gives
// "nothing decoded", just like a file no decoder reads; the next file gets a fresh worker.
#include "DecodedImage.h"
#include "ImageLoader.h"
#include "StillDecode.h"

#include <atomic>
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

namespace brivel {

[[nodiscard]] DecodedImage LoadImageFileInWorker(const std::string& path);
// The view's decode. `early` hears, before this returns, of the final top rows of a large JPEG now and
// then, and of a smaller picture of it when one is asked for (see EarlyNews).
[[nodiscard]] ViewLoadResult DecodeViewFileInWorker(const std::string& path, double zoom, bool& systemBitmapShown,
                                                    const EarlyNews& early = {});
[[nodiscard]] StillOutcome DecodeStillFileInWorker(const std::string& path, StillImage& image,
                                                   const std::atomic<bool>* cancel);
// The decode for a thumbnail (see ThumbnailDecode.h), with the file's own size.
[[nodiscard]] PixelImage DecodeThumbnailSourceInWorker(const std::string& path, int longest, int& fullWidth,
                                                       int& fullHeight);
// A drawing (SVG, SVGZ) rendered at a size; 0 x 0 is its own size.
[[nodiscard]] PixelImage RenderDrawingInWorker(const std::string& path, int width, int height);

// Sends the view's decode of `path` at `zoom` to a worker now, before the window exists, so that the
// decode runs while the window is being made. The next DecodeViewFileInWorker takes the answer when it
// asks for the same file at the same zoom, and ends the worker otherwise. Only for a regular file.
void StartViewDecodeAhead(const std::string& path, double zoom);

// What a worker runs: reads one request from `channel`, walls itself in, decodes and answers.
void ServeDecodeRequest(int channel);

// Starts the workers' zygote for this program now, while it has no threads (see DecodeWorkers.h).
void StartDecodeWorkersEarly();

// How long a worker may take for one file, in seconds of the clock and of the processor: 60, or what
// the environment's BRIVEL_DECODE_SECONDS says (1 to 3600).
[[nodiscard]] int DecodeTimeLimitSeconds();

}  // namespace brivel
