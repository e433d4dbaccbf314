#include "SvgCodec.h"

#include "FileBytes.h"
#include "LibrarySymbols.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <zlib.h>

#include <dlfcn.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>

namespace brivel {
namespace {

// librsvg (and with it cairo, gio and the text stack) is opened the first time a drawing is decoded,
// not at every start of the program: most runs never see an SVG file.
struct RsvgApi {
    decltype(&::rsvg_handle_new_from_data) newFromData = nullptr;
    decltype(&::rsvg_handle_set_dpi) setDpi = nullptr;
    decltype(&::rsvg_handle_get_intrinsic_size_in_pixels) intrinsicSizeInPixels = nullptr;
    decltype(&::rsvg_handle_get_intrinsic_dimensions) intrinsicDimensions = nullptr;
    decltype(&::rsvg_handle_get_geometry_for_element) geometryForElement = nullptr;
    decltype(&::rsvg_handle_render_document) renderDocument = nullptr;
    decltype(&::cairo_image_surface_create_for_data) imageSurfaceForData = nullptr;
    decltype(&::cairo_create) createContext = nullptr;
    decltype(&::cairo_scale) scale = nullptr;
    decltype(&::cairo_destroy) destroyContext = nullptr;
    decltype(&::cairo_surface_finish) finishSurface = nullptr;
    decltype(&::cairo_surface_destroy) destroySurface = nullptr;
    decltype(&::g_object_unref) unref = nullptr;
    decltype(&::g_error_free) freeError = nullptr;
};

// Null when librsvg is missing or lacks a function used here. The library stays loaded for the run.
const RsvgApi* Rsvg() {
    static const RsvgApi* const api = []() -> const RsvgApi* {
        void* library = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static RsvgApi table;
        // cairo and GObject are librsvg's own dependencies: its handle finds their functions too.
        const bool complete =
            ResolveSymbol(library, "rsvg_handle_new_from_data", table.newFromData) &&
            ResolveSymbol(library, "rsvg_handle_set_dpi", table.setDpi) &&
            ResolveSymbol(library, "rsvg_handle_get_intrinsic_size_in_pixels", table.intrinsicSizeInPixels) &&
            ResolveSymbol(library, "rsvg_handle_get_intrinsic_dimensions", table.intrinsicDimensions) &&
            ResolveSymbol(library, "rsvg_handle_get_geometry_for_element", table.geometryForElement) &&
            ResolveSymbol(library, "rsvg_handle_render_document", table.renderDocument) &&
            ResolveSymbol(library, "cairo_image_surface_create_for_data", table.imageSurfaceForData) &&
            ResolveSymbol(library, "cairo_create", table.createContext) &&
            ResolveSymbol(library, "cairo_scale", table.scale) &&
            ResolveSymbol(library, "cairo_destroy", table.destroyContext) &&
            ResolveSymbol(library, "cairo_surface_finish", table.finishSurface) &&
            ResolveSymbol(library, "cairo_surface_destroy", table.destroySurface) &&
            ResolveSymbol(library, "g_object_unref", table.unref) &&
            ResolveSymbol(library, "g_error_free", table.freeError);
        return complete ? &table : nullptr;
    }();
    return api;
}

// The parsed drawing of the last path. Redrawing the same file at another zoom only rasterises.
struct DrawingCache {
    std::mutex lock;
    RsvgHandle* handle = nullptr;
    std::string path;
    double width = 0, height = 0;  // the drawing's size in pixels at 96 dpi
    int parsed = 0;

    void Forget() {
        if (handle) Rsvg()->unref(handle);
        handle = nullptr;
        path.clear();
    }
};

DrawingCache& Cache() {
    static DrawingCache cache;
    return cache;
}

constexpr double kDotsPerInch = 96.0;

// The drawing's own size: its width and height in pixels, else its view box, else the extent of what
// it draws.
bool DrawingSize(const RsvgApi& rsvg, RsvgHandle* handle, double& width, double& height) {
    if (rsvg.intrinsicSizeInPixels(handle, &width, &height) && width > 0 && height > 0) return true;
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength w{}, h{};
    RsvgRectangle viewBox{};
    rsvg.intrinsicDimensions(handle, &hasWidth, &w, &hasHeight, &h, &hasViewBox, &viewBox);
    if (hasViewBox && viewBox.width > 0 && viewBox.height > 0) {
        width = viewBox.width;
        height = viewBox.height;
        return true;
    }
    RsvgRectangle ink{}, logical{};
    if (rsvg.geometryForElement(handle, nullptr, &ink, &logical, nullptr) && logical.width > 0 &&
        logical.height > 0) {
        width = logical.x + logical.width;
        height = logical.y + logical.height;
        return true;
    }
    return false;
}

// Parses (unless the path is the cached one) and rasterises onto white. `parse` makes a new handle.
PixelImage Rasterise(const std::string& path, const std::function<RsvgHandle*()>& parse, int targetWidth,
                     int targetHeight) {
    const RsvgApi* rsvg = Rsvg();
    if (!rsvg) return {};
    DrawingCache& cache = Cache();
    std::lock_guard guard(cache.lock);
    // Paths are compared exactly: on Linux two spellings that differ in case are two files.
    if (!cache.handle || cache.path != path) {
        cache.Forget();
        RsvgHandle* handle = parse();
        if (!handle) return {};
        ++cache.parsed;
        rsvg->setDpi(handle, kDotsPerInch);
        double width = 0, height = 0;
        if (!DrawingSize(*rsvg, handle, width, height)) {
            rsvg->unref(handle);
            return {};
        }
        cache.handle = handle;
        cache.path = path;
        cache.width = width;
        cache.height = height;
    }

    const double drawingWidth = cache.width, drawingHeight = cache.height;
    double outWidth = targetWidth > 0 ? targetWidth : std::trunc(drawingWidth);
    double outHeight = targetHeight > 0   ? targetHeight
                       : targetWidth > 0 ? std::trunc(targetWidth * drawingHeight / drawingWidth)
                                         : std::trunc(drawingHeight);
    if (!(outWidth >= 1 && outHeight >= 1 && outWidth <= INT_MAX && outHeight <= INT_MAX)) {
        cache.Forget();
        return {};
    }
    PixelImage image = AllocateImage(static_cast<int>(outWidth), static_cast<int>(outHeight));
    if (image.IsNull()) {
        cache.Forget();
        return {};
    }
    // Opaque white under the drawing: with every pixel opaque, cairo's premultiplied ARGB32 is the
    // viewer's blue, green, red, alpha as it stands.
    std::memset(image.pixels, 0xFF, image.PixelCount() * 4);
    cairo_surface_t* surface =
        rsvg->imageSurfaceForData(reinterpret_cast<unsigned char*>(image.pixels), CAIRO_FORMAT_ARGB32,
                                  image.width, image.height, image.width * 4);
    cairo_t* cr = rsvg->createContext(surface);
    const double scale = outWidth / drawingWidth;
    rsvg->scale(cr, scale, scale);
    const RsvgRectangle viewport{0, 0, drawingWidth, drawingHeight};
    GError* error = nullptr;
    const bool drawn = rsvg->renderDocument(cache.handle, cr, &viewport, &error);
    if (error) rsvg->freeError(error);
    rsvg->destroyContext(cr);
    rsvg->finishSurface(surface);
    rsvg->destroySurface(surface);
    if (!drawn) {
        FreeImage(image);
        cache.Forget();
        return {};
    }
    return image;
}

// Called only once Rasterise has found the library.
RsvgHandle* ParseData(const std::uint8_t* data, std::size_t size) {
    const RsvgApi& rsvg = *Rsvg();
    GError* error = nullptr;
    RsvgHandle* handle = rsvg.newFromData(data, size, &error);
    if (error) rsvg.freeError(error);
    return handle;
}

}  // namespace

PixelImage LoadSvg(const std::string& path, int targetWidth, int targetHeight) {
    return Rasterise(
        path,
        [&]() -> RsvgHandle* {
            std::vector<std::uint8_t> bytes;
            if (!ReadFileBytes(path, bytes)) return nullptr;
            return ParseData(bytes.data(), bytes.size());
        },
        targetWidth, targetHeight);
}

bool InflateSvgz(const std::uint8_t* data, std::size_t size, std::string& text) {
    text.clear();
    if (size < 4) return false;
    // The gzip trailer's size field: the text's length modulo 2^32. It bounds the buffer; a stream
    // that does not end within it is refused.
    const std::uint32_t expected = Le32(data + size - 4);
    if (expected > kMaxSvgzBytes) return false;
    std::string buffer(static_cast<std::size_t>(expected) + 1, '\0');
    z_stream stream{};
    if (inflateInit2(&stream, 47) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX));
    stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
    stream.avail_out = expected;
    const int result = inflate(&stream, Z_FINISH);
    const std::size_t produced = stream.total_out;
    inflateEnd(&stream);
    if (result != Z_STREAM_END) return false;
    buffer.resize(produced);
    text = std::move(buffer);
    return true;
}

PixelImage LoadSvgz(const std::string& path, int targetWidth, int targetHeight) {
    return Rasterise(
        path,
        [&]() -> RsvgHandle* {
            std::vector<std::uint8_t> bytes;
            if (!ReadFileBytes(path, bytes)) return nullptr;
            std::string text;
            if (!InflateSvgz(bytes.data(), bytes.size(), text)) return nullptr;
            return ParseData(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        },
        targetWidth, targetHeight);
}

PixelImage RenderSvgData(const std::string& cacheKey, const std::uint8_t* data, std::size_t size, int targetWidth,
                         int targetHeight) {
    return Rasterise(cacheKey, [&]() { return ParseData(data, size); }, targetWidth, targetHeight);
}

bool OpenSvgLibrary() { return Rsvg() != nullptr; }

int SvgDrawingsParsed() {
    std::lock_guard guard(Cache().lock);
    return Cache().parsed;
}

}  // namespace brivel
