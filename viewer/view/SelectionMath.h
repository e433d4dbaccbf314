#pragma once
// The selection's arithmetic between image pixels and view pixels, apart from any window.
//
// `scale` is view pixels per image pixel: the zoom divided by the screen's device pixel ratio (at 100 %
// on a screen of ratio 2 an image pixel covers half a view pixel). Image rectangles have left and top
// inclusive, right and bottom exclusive; view rectangles are QRects of the same extent.
#include "ImageRect.h"
#include "TrackerHandles.h"

#include <QPoint>
#include <QRect>

#include <optional>

namespace brivel {

// image = (display / scale + 0.5) rounded down; display = (image x scale + 0.5) rounded down. Rounding
// down (not toward zero) keeps positions left of or above the image consistent with those inside it;
// results beyond the int range are held at its ends.
[[nodiscard]] int DisplayToImage(int display, double scale);
[[nodiscard]] int ImageToDisplay(int image, double scale);

// The view rectangle of an image rectangle; empty when the image rectangle is.
[[nodiscard]] QRect DisplayRectOf(const ImageRect& image, double scale);

// The rectangle of `SetSelection`(top, left, right, bottom), 1-based and inclusive, clamped into a
// width x height image (top and left below 1 become 1, right and bottom beyond the image its edge);
// nothing unless top < bottom and left < right after clamping. Computed in 64 bits, so typed sizes
// of any magnitude clamp instead of wrapping.
[[nodiscard]] std::optional<ImageRect> SelectionFromInclusive(long long top, long long left, long long right,
                                                              long long bottom, int width, int height);

// A rubber band drawn from `from` to `to` (view pixels from the image origin, either corner first) as
// image pixels clamped into the image; nothing when it covers no pixel.
[[nodiscard]] std::optional<ImageRect> RubberBandImageRect(QPoint from, QPoint to, double scale, int width,
                                                           int height);

// A selection whose view rectangle was dragged from `fromTopLeft` to `toTopLeft`: the image rectangle
// moves by the difference of the two positions in image pixels, its size unchanged. Not clamped: a
// selection may be dragged partly past the image edge (every reader clamps it).
[[nodiscard]] ImageRect MovedImageRect(const ImageRect& image, QPoint fromTopLeft, QPoint toTopLeft, double scale);

// A selection resized by dragging `handle` of its view rectangle `startDisplay` by `delta` view
// pixels. Only the edges the handle moves change, each by the difference of its old and new position
// in image pixels, so the other edges keep their exact image position at any zoom. An edge dragged
// past the opposite one turns the rectangle over; the result is normalised.
[[nodiscard]] ImageRect ResizedImageRect(const ImageRect& image, const QRect& startDisplay, TrackerHit handle,
                                         QPoint delta, double scale);

// The aspect-ratio commands: the largest rectangle of ratio horizontal:vertical whose sides are whole
// multiples of the terms, anchored at the top-left corner of `selection` (already clamped). The
// multiple is the smaller of the two sides' rounded quotients, so the result may reach up to half a
// step past the old rectangle, but never past the image's edge. Nothing when no multiple fits.
[[nodiscard]] std::optional<ImageRect> AspectRatioRect(const ImageRect& selection, int horizontal, int vertical,
                                                       int width, int height);

// The pixel whose colour Show Selected Colour reports: the centre, by integer division.
[[nodiscard]] QPoint SelectionCentre(const ImageRect& selection);

}  // namespace brivel
