#pragma once
// Images and text between the viewer and the system clipboard (the CLIPBOARD selection, the one
// Ctrl+C and Ctrl+V use on every desktop). Qt's clipboard offers a placed image in every image type
// it can write (image/png first) and converts whatever type another program offers into a QImage.
#include "ImageRect.h"
#include "PastedImage.h"
#include "PixelImage.h"

#include <QImage>
#include <QString>

#include <string>

namespace brivel {

// What Copy places: the pixels of `area` of the image (clamped into it), always opaque. The block
// behind the QImage is allocated like any large pixel block (huge pages advised), so copying a
// 24-megapixel photo does not spend its time faulting in fresh memory. Null for an empty area.
[[nodiscard]] QImage OpaqueClipboardImage(const PixelImage& pixels, const ImageRect& area);

// The pixels of a pasted image. Any readable image is accepted: paletted and grey images are first
// expanded to 32 bits, images without an alpha channel become opaque. A plain paste makes every
// pixel opaque; a paste with transparency keeps the alpha values. Null only for an image that cannot
// be read (a null QImage or one too large to hold).
[[nodiscard]] PixelImage PastedPixelsFromImage(const QImage& image, PastedKind kind);

// The clipboard itself. Placing replaces what the clipboard held; reading gives null pixels when it
// holds no readable image.
void PutImageOnClipboard(const QImage& image);
void PutTextOnClipboard(const QString& text);
[[nodiscard]] PixelImage ReadClipboardPixels(PastedKind kind);

// A paste reads the clipboard once, before anything changes (a refused paste must change nothing),
// and hands the pixels to the view's load of the pasted name through this one slot. Staging again
// frees what was left unclaimed; taking hands the block to the caller (null when nothing waits under
// that name).
void StagePastedPixels(const std::string& name, PixelImage pixels);
[[nodiscard]] PixelImage TakeStagedPastedPixels(const std::string& name);

}  // namespace brivel
