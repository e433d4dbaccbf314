#pragma once
// Drawing on the view's image: rounded corners, an ellipse, a rectangle outline and a filled box in
// the selection, straight lines (also the "-drawlines" start-up option), borders around the image, and
// the colour at the centre of the selection.
//
// Every primitive writes through SetPixelClipped, so points outside the image are skipped and no
// primitive can write out of bounds. Undo: the shapes and rounded corners hand back a copy of the image
// as it was; AddBorders hands back the old block; lines and the colour readout record nothing.
#include "EditResult.h"
#include "ImageRect.h"
#include "PtrVector.h"

#include <cstdint>
#include <optional>
#include <string>

namespace brivel {

// The colour settings of the drawing commands, each with its default.
enum class ShapeColourSetting { Ellipse, Rectangle, Box, Line };

// The setting's colour (0xRRGGBB) from the settings store; an empty or missing text gives the default
// (red, but black for the box).
[[nodiscard]] std::uint32_t ReadShapeColour(ShapeColourSetting which);

// The alpha byte drawn pixels get: 255 when the image's alpha is meaningful, otherwise the alpha of its
// first pixel, so that an image without alpha information stays uniform.
[[nodiscard]] std::uint32_t DrawingAlpha(const PixelImage& image);

// The pixel value for drawing on this image with one of the colour settings.
[[nodiscard]] Pixel DrawingPixel(const PixelImage& image, ShapeColourSetting which);

void SetPixelClipped(PixelImage& image, long long x, long long y, Pixel value);

// Bresenham over all octants; both end points are drawn.
void DrawLine(PixelImage& image, int x0, int y0, int x1, int y1, Pixel value);
// The midpoint ellipse outline around (cx, cy) with radii rx, ry.
void DrawEllipse(PixelImage& image, int cx, int cy, int rx, int ry, Pixel value);
// Rows top and bottom over left <= x < right, columns left and right over top <= y < bottom; the
// corner (right, bottom) stays undrawn.
void DrawRectangle(PixelImage& image, int left, int top, int right, int bottom, Pixel value);
// Every pixel with left <= x < right and top <= y < bottom.
void FillBox(PixelImage& image, int left, int top, int right, int bottom, Pixel value);

// The shape commands: the selection is clamped into the image and kept off its outermost rows and
// columns, a copy of the image is saved, the shape is drawn in the colour of its setting. Nothing
// happens without a selection. The caller clears the selection afterwards.
[[nodiscard]] EditResult DrawEllipseInSelection(PixelImage& image, const ImageRect& selection);
[[nodiscard]] EditResult DrawRectangleInSelection(PixelImage& image, const ImageRect& selection);
[[nodiscard]] EditResult FillBoxInSelection(PixelImage& image, const ImageRect& selection);

// One line in the colour of "LineColour", as the loader draws the "-drawlines" polyline.
void DrawLineInLineColour(PixelImage& image, int x0, int y0, int x1, int y1);

// The "-drawlines" polyline: numbers x0 y0 x1 y1 ... (an odd last number is ignored), drawn with the
// line colour setting.
void DrawPolyline(PixelImage& image, const int* coordinates, int count);
// The same from the command line's list of numbers.
void DrawPolyline(PixelImage& image, const PtrVector& coordinates);

// Cuts the four corners round with radius min(width, height) / 6: pixels outside the arcs become the
// inverse of the background estimate with alpha 0. Nothing happens when the radius is 0.
[[nodiscard]] EditResult RoundCorners(PixelImage& image);

// A border width typed in the dialog: a decimal integer, unreadable text and negative values count as 0.
[[nodiscard]] int ParseBorderWidth(const char* text);

// The text the border dialog starts with in its colour box: the colour of the top-left pixel.
[[nodiscard]] std::string InitialBorderColourText(const PixelImage& image);

// A new block with borders of the given widths in `value` (stored unchanged, so its alpha byte is
// that of the parsed colour: 0). The old block comes back as undo. All widths 0 changes nothing.
[[nodiscard]] EditResult AddBorders(PixelImage& image, int top, int left, int right, int bottom, Pixel value);

// What "Show Selected Colour" shows: the pixel at the centre of the selection.
struct SelectedColour {
    int red = 0;
    int green = 0;
    int blue = 0;
    std::string text;  // "#RRGGBB"
};
[[nodiscard]] std::optional<SelectedColour> SelectedColourAt(const PixelImage& image, const ImageRect& selection);

}  // namespace brivel
