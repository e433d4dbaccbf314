/*
 * Moves pixels between the viewer's own blocks and the system clipboard, and parks one pasted
 * image until it is claimed. Copying makes an opaque block that a QImage takes over; pasting
 * brings the clipboard's image to one 32-bit layout before its pixels are taken. A paste that is
 * to be loaded later is staged under a name and taken by that same name, with ownership of the
 * block passing along at each step.
 */
#include "ClipboardImage.h"

#include "ParallelRows.h"
#include "QImagePixels.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <utility>

namespace brivel {
namespace {

struct StagedPaste {
    std::string name;
    PixelImage pixels;
};

StagedPaste& Staged() {
    static StagedPaste staged;
    return staged;
}

void FreeBlock(void* block) {
    FreePixels(static_cast<Pixel*>(block));
}

// Null before the application object exists, as Qt's clipboard belongs to it; the callers then do
// nothing or return null pixels.
QClipboard* Clipboard() {
    return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

QImage OpaqueClipboardImage(const PixelImage& pixels, const ImageRect& area) {
    if (pixels.IsNull()) return {};
    const auto clamped = ClampToImage(area, pixels.width, pixels.height);
    if (!clamped) return {};
    const int width = clamped->Width();
    const int height = clamped->Height();
    Pixel* block = AllocatePixels(width, height);
    if (!block) return {};
    ForRowHalves(height, static_cast<long long>(width) * height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            // Steps by the full image width, not the area's: in an image 100 wide, an area at top
            // 10, left 5 starts at pixel 1005. The two halves write separate rows, so they need no
            // lock.
            const Pixel* from =
                pixels.pixels + static_cast<std::size_t>(clamped->top + y) * pixels.width + clamped->left;
            Pixel* to = block + static_cast<std::size_t>(y) * width;
            for (int x = 0; x < width; ++x) to[x] = from[x] | 0xFF000000u;
        }
    });
    // The QImage owns the block from here and frees it when the last copy of it goes.
    return QImage(reinterpret_cast<uchar*>(block), width, height, static_cast<qsizetype>(width) * 4,
                  QImage::Format_RGB32, &FreeBlock, block);
}

PixelImage PastedPixelsFromImage(const QImage& image, PastedKind kind) {
    if (image.isNull()) return {};
    // One 32-bit layout for every source: paletted, grey, 16-bit, premultiplied and 64-bit images
    // alike. Without an alpha channel the result is opaque (RGB32 has 0xFF in the alpha byte).
    const QImage::Format wanted = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const QImage plain = image.format() == wanted ? image : image.convertToFormat(wanted);
    PixelImage pixels = PixelImageFromQImage(plain);
    if (pixels.IsNull() || kind != PastedKind::Plain) return pixels;
    // ARGB32 is not premultiplied, so setting alpha to 255 leaves the colour values as they were:
    // 0x40FF0000 becomes 0xFFFF0000.
    for (std::size_t i = 0, count = pixels.PixelCount(); i < count; ++i) pixels.pixels[i] |= 0xFF000000u;
    return pixels;
}

void PutImageOnClipboard(const QImage& image) {
    QClipboard* clipboard = Clipboard();
    if (!clipboard || image.isNull()) return;
    clipboard->setImage(image, QClipboard::Clipboard);
}

void PutTextOnClipboard(const QString& text) {
    if (QClipboard* clipboard = Clipboard()) clipboard->setText(text, QClipboard::Clipboard);
}

PixelImage ReadClipboardPixels(PastedKind kind) {
    QClipboard* clipboard = Clipboard();
    if (!clipboard || kind == PastedKind::None) return {};
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasImage()) return {};
    return PastedPixelsFromImage(clipboard->image(QClipboard::Clipboard), kind);
}

// Takes over the block behind `pixels`, so the caller must not free it afterwards.
void StagePastedPixels(const std::string& name, PixelImage pixels) {
    StagedPaste& staged = Staged();
    FreeImage(staged.pixels);
    staged.name = name;
    staged.pixels = pixels;
}

// A wrong name leaves the staged block in place for a later call. A match empties the slot, so a
// second take gives null and the next staging does not free a block that now belongs to the
// caller.
PixelImage TakeStagedPastedPixels(const std::string& name) {
    StagedPaste& staged = Staged();
    if (staged.pixels.IsNull() || staged.name != name) return {};
    return std::exchange(staged.pixels, PixelImage{});
}

}  // namespace brivel
