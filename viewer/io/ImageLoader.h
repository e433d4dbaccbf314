#pragma once
// The load dispatchers: from a path to a PixelImage through the decoder its content or extension
// names, then the fallbacks (image plug-ins, FreeImage, the system decoder).
#include <cstdint>
#include <functional>
#include <string>

#include <QImage>

#include "DecodedImage.h"
#include "ExifInfo.h"
#include "PixelImage.h"
#include "RowsReady.h"
#include "PtrVector.h"

#include <vector>

namespace brivel {

// Loads any file into a new block owned by the caller, without animation, with the facts its decoder
// recorded; null when nothing can read it. The extension is compared without regard to case. The
// decode runs in a decode worker (see RemoteDecode.h).
[[nodiscard]] DecodedImage LoadImageFile(const std::string& path);
// The same decode in this process: what the worker runs.
[[nodiscard]] DecodedImage LoadImageFileHere(const std::string& path);

// The built-in decoders that a view load can reach without touching the animation state, the image
// plug-ins or an outside component: the ones that may also run ahead of time on another thread.
enum class StillDecoder { None, Webp, Jpeg, Png, Qoi, Bgra, Ico };

// The decoder LoadViewFile tries first for a file of this type code and path, when it is one of the
// still decoders above; None when the view's own load must run (GIF, video, drawings, plug-ins, ...).
// A WebP may still turn out to be animated, which only its decode tells.
[[nodiscard]] StillDecoder ViewStillDecoderFor(int code, const std::string& path);

// What a view decode in a worker may tell before its answer, for a large image: the final top rows
// (`top` is `top.height` rows at the image's width) with the image's full height, and a smaller
// picture of the whole image (asked for with previewLongest above 0; its longer side at least that)
// with the image's full size; each with the file's embedded colour profile (empty: none). The pixels
// are valid during the call only.
struct EarlyNews {
    std::function<void(const PixelImage& top, int fullHeight, const std::vector<std::uint8_t>& profile)> rows;
    std::function<void(const PixelImage& preview, int fullWidth, int fullHeight,
                       const std::vector<std::uint8_t>& profile)>
        preview;
    int previewLongest = 0;
};

// What the view's load of a file needs from the rest of the viewer, given as calls so this code
// does not depend on the view, the drawing operations or the EXIF reader.
struct ViewLoadHooks {
    // The zoom factor now in effect: at 100 % a system-decoded bitmap is shown as it is.
    double zoom = 1.0;
    // The "-drawlines" numbers of the command line (null or empty: none). The first image loaded
    // consumes them: a polyline through the pairs is drawn with `drawLine`, then the list is freed.
    PtrVector* drawLines = nullptr;
    // Draws a line between two points into the image.
    std::function<void(PixelImage& image, int x1, int y1, int x2, int y2)> drawLine;
    // Takes the file's EXIF record (read for JPEG type codes, empty for every other file) into the
    // viewer's record.
    std::function<void(const ExifInfo& record)> metadata;
    // Hears of the final top rows while a large image decodes (JPEG tells; empty: nobody listens).
    RowsReady rowsReady;
    // What a decode in a worker tells before its answer.
    EarlyNews early;
};

// What the view installs after loading a file.
struct ViewLoadResult {
    // The pixels (null: nothing could be loaded, the view shows its placeholder), the decoder's facts,
    // and the animation source when the file animates.
    DecodedImage decoded;
    int code = 0;               // the file type code, for the metadata and properties
    std::int64_t fileSize = 0;  // for the status display
    // Set when the system decoder read the file at 100 %: the view shows this bitmap itself (the
    // pixels are still in `image`); drawn lines and metadata were not applied.
    QImage systemBitmap;
    ExifInfo exif{};                     // read for JPEG type codes, else empty
    std::vector<std::uint8_t> profile;  // the embedded colour profile of a JPEG, PNG or WebP file
};

// The file part of the view's load: detection, the decoder dispatch with animation set-up
// (extensions compared exactly, lower case only), the fallbacks, the drawn lines of the command line
// (first image only) and the metadata hook. The next frame of a running animation is no file load:
// its source produces it.
[[nodiscard]] ViewLoadResult LoadViewFile(const std::string& path, const ViewLoadHooks& hooks);

// The embedded colour profile the view's load returns with the file's pixels (empty: none).
[[nodiscard]] std::vector<std::uint8_t> ReadViewProfile(const std::string& path);

// The decode part of LoadViewFile in this process, what the worker runs: no drawn lines, no hooks.
// `systemBitmapShown` is set when the system decoder's bitmap is to be shown as it is.
[[nodiscard]] ViewLoadResult DecodeViewFileHere(const std::string& path, double zoom, bool& systemBitmapShown,
                                                const RowsReady& rowsReady = {});

// The formats whose files can carry a colour profile that the viewer reads.
[[nodiscard]] bool CarriesProfile(int code);

}  // namespace brivel
