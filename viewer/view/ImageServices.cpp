#include "ImageServices.h"

#include "ClipboardImage.h"
#include "CommandLine.h"
#include "Drawing.h"
#include "ExifReader.h"
#include "FileType.h"
#include "ImageLoader.h"
#include "PastedImage.h"
#include "ProgressLine.h"
#include "Resample.h"
#include "ScaleForDisplay.h"
#include "SvgCodec.h"
#include "ViewerState.h"

#include <algorithm>
#include <cstring>

namespace brivel {
namespace {

bool EndsWith(const std::string& text, const char* suffix) {
    const std::size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

}  // namespace

ImageServices ProjectImageServices() {
    ImageServices services;
    services.load = [](const std::string& path) {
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
        ViewLoadHooks hooks;
        hooks.zoom = state.zoom;
        PtrVector& lines = DrawLinesList();
        hooks.drawLines = lines.Count() > 0 ? &lines : nullptr;
        hooks.drawLine = [](PixelImage& image, int x1, int y1, int x2, int y2) {
            DrawLine(image, x1, y1, x2, y2, DrawingPixel(image, ShapeColourSetting::Line));
        };
        hooks.progressLine = [](PixelImage& canvas) {
            const ViewerState& viewer = TheViewerState();
            if (viewer.progressEnabled) DrawProgressLine(canvas, viewer.currentFrame, viewer.frameCount);
        };
        hooks.metadata = [](const std::string& file, bool isJpeg) {
            ExifInfo& exif = TheViewerState().exif;
            ClearExifInfo(exif);
            if (isJpeg) ReadJpegMetadata(file, exif);
        };
        ViewLoadResult loaded = LoadViewFile(path, hooks);
        ViewLoad result;
        result.image = loaded.image;
        result.fileSize = static_cast<std::uint64_t>(std::max<std::int64_t>(0, loaded.fileSize));
        result.typeCode = loaded.code;
        result.isCanvas = loaded.isCanvas;
        result.vectorSource = state.vectorSource != 0;
        return result;
    };
    services.renderVector = [](const std::string& path, int width, int height) {
        return EndsWith(path, ".svgz") ? LoadSvgz(path, width, height) : LoadSvg(path, width, height);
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
