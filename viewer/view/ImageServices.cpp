#include "ImageServices.h"

#include "ClipboardImage.h"
#include "CommandLine.h"
#include "DisplayColours.h"
#include "Drawing.h"
#include "EmbeddedProfile.h"
#include "ExifReader.h"
#include "FileType.h"
#include "ImageLoader.h"
#include "PastedImage.h"
#include "PrefetchCache.h"
#include "ProgressLine.h"
#include "RemoteDecode.h"
#include "Resample.h"
#include "ScaleForDisplay.h"
#include "SettingsSchema.h"
#include "SvgCodec.h"
#include "ViewerState.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace brivel {
namespace {

PrefetchCache* gPrefetch = nullptr;

// The prepared record of the file, with its side information applied to the viewer's state just as
// the load itself would have left it. Nothing when none is ready: then the file is loaded now.
std::optional<ViewLoad> TakePrepared(const std::string& path, bool manageColours) {
    ViewerState& state = TheViewerState();
    // A running animation's next frame is no file load, and the first image loaded takes the command
    // line's drawn lines.
    if (!gPrefetch || state.animationPresent || DrawLinesList().Count() > 0) return std::nullopt;
    std::unique_ptr<PreparedImage> record = gPrefetch->Take(path);
    if (!record) return std::nullopt;
    state.TakeWritten(record->still.facts);
    state.exif = record->still.exif;
    ViewLoad result;
    result.image = PixelImage{record->still.pixels.release(), record->still.width, record->still.height};
    result.fileSize = static_cast<std::uint64_t>(std::max<std::int64_t>(0, record->still.fileSize));
    result.typeCode = record->still.typeCode;
    // Colour management may have been switched since the record was made.
    const bool sameColours = record->display && record->display->colourManagement == manageColours;
    result.colours = !manageColours                   ? nullptr
                     : record->display && sameColours ? record->colours
                                                      : DisplayTransformFor(record->still.profile);
    if (sameColours) result.display = record->display;
    return result;
}

// What a worker tells early goes to `early`, with the conversion the whole image will get (made once,
// from the profile the first note brings).
EarlyNews EarlyNewsFor(const EarlyLook& early, bool manageColours) {
    struct Colours {
        std::shared_ptr<const DisplayTransform> transform;
        bool made = false;
        const DisplayTransform* For(const std::vector<std::uint8_t>& profile, bool manage) {
            if (manage && !made) {
                transform = DisplayTransformFor(profile);
                made = true;
            }
            return transform.get();
        }
    };
    auto colours = std::make_shared<Colours>();
    EarlyNews news;
    if (early.rows)
        news.rows = [&early, manageColours, colours](const PixelImage& top, int fullHeight,
                                                     const std::vector<std::uint8_t>& profile) {
            early.rows(top, fullHeight, colours->For(profile, manageColours));
        };
    if (early.preview && early.previewLongest > 0) {
        news.preview = [&early, manageColours, colours](const PixelImage& preview, int fullWidth, int fullHeight,
                                                        const std::vector<std::uint8_t>& profile) {
            early.preview(preview, fullWidth, fullHeight, colours->For(profile, manageColours));
        };
        news.previewLongest = early.previewLongest;
    }
    return news;
}

// The progress line of an animation of more than 8 frames, drawn into each frame as it is shown.
void DrawProgressIfLong(const ViewerState& state, PixelImage& canvas) {
    if (state.frameCount > 8 && state.progressEnabled)
        DrawProgressLine(canvas, state.currentFrame, state.frameCount);
}

// The running animation's next frame: its source composes it onto the canvas.
ViewLoad NextFrameOfAnimation(ViewerState& state) {
    ViewLoad result;
    result.nextFrame = true;
    result.image = NextAnimationFrame(state);
    result.isCanvas = !result.image.IsNull();
    if (result.isCanvas) DrawProgressIfLong(state, result.image);
    return result;
}

// The decoded file becomes the shown image: its facts are recorded, and an animation starts (the clock
// may time it from now on; its first frame gets the progress line like every later one).
PixelImage TakeDecoded(ViewerState& state, DecodedImage& decoded) {
    state.TakeWritten(decoded.facts);
    if (!decoded.animation || decoded.IsNull()) return decoded.TakeImage();
    PixelImage canvas = decoded.TakeImage();
    StartAnimation(state, std::move(decoded.animation), canvas, decoded.frame);
    PublishAnimationTiming(state);
    DrawProgressIfLong(state, canvas);
    return canvas;
}

}  // namespace

void SetViewPrefetch(PrefetchCache* cache) {
    gPrefetch = cache;
}

ImageServices ProjectImageServices() {
    ImageServices services;
    services.load = [](const std::string& path, const EarlyLook& early) {
        ViewerState& state = TheViewerState();
        // A pasted image has no file: its pixels are what the paste read from the clipboard (or, for
        // a pasted name reached any other way, what the clipboard holds now).
        if (const PastedKind kind = PastedImageKind(path); kind != PastedKind::None) {
            ClearExifInfo(state.exif);
            ViewLoad pasted;
            pasted.image = TakeStagedPastedPixels(path);
            if (pasted.image.IsNull()) pasted.image = ReadClipboardPixels(kind);
            return pasted;
        }
        const bool manageColours = ReadFlagSetting("ColourManagement");
        if (std::optional<ViewLoad> prepared = TakePrepared(path, manageColours)) return std::move(*prepared);
        if (state.animationPresent) return NextFrameOfAnimation(state);
        ViewLoadHooks hooks;
        hooks.zoom = state.zoom;
        PtrVector& lines = DrawLinesList();
        hooks.drawLines = lines.Count() > 0 ? &lines : nullptr;
        hooks.drawLine = [](PixelImage& image, int x1, int y1, int x2, int y2) {
            DrawLine(image, x1, y1, x2, y2, DrawingPixel(image, ShapeColourSetting::Line));
        };
        hooks.metadata = [](const ExifInfo& record) { TheViewerState().exif = record; };
        if (!hooks.drawLines) hooks.early = EarlyNewsFor(early, manageColours);
        ViewLoadResult loaded = LoadViewFile(path, hooks);
        ViewLoad result;
        result.isCanvas = loaded.decoded.animation != nullptr && !loaded.decoded.IsNull();
        result.image = TakeDecoded(state, loaded.decoded);
        result.fileSize = static_cast<std::uint64_t>(std::max<std::int64_t>(0, loaded.fileSize));
        result.typeCode = loaded.code;
        result.vectorSource = state.vectorSource != 0;
        if (manageColours && !result.image.IsNull() && !result.vectorSource && CarriesProfile(loaded.code))
            result.colours = DisplayTransformFor(loaded.profile);
        return result;
    };
    services.renderVector = [](const std::string& path, int width, int height) {
        return RenderDrawingInWorker(path, width, height);
    };
    services.scaleForDisplay = [](const PixelImage& source, int width, int height) {
        return ScaleForDisplay(source.pixels, source.width, source.height, width, height);
    };
    services.resizeNearest = [](const PixelImage& source, int width, int height) {
        return ResizeNearest(source.pixels, source.width, source.height, width, height);
    };
    services.fileTypeCode = [](const std::string& path) { return DetectFileType(path); };
    return services;
}

ImageServices& TheImageServices() {
    static ImageServices services = ProjectImageServices();
    return services;
}

}  // namespace brivel
