/*
 * Converts selections between image pixels and view pixels and works out the rectangles that
 * result from selecting, moving, resizing and fitting to a ratio. The functions keep no state and
 * depend on their arguments alone. Both conversion directions share one rounding helper, and edges
 * that are dragged share one shift helper, so a drag alters the image rectangle by a converted
 * distance instead of rebuilding it from view pixels.
 */
#include "SelectionMath.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace brivel {
namespace {

// Floor after adding one half rounds negatives the same way as positives: -2.7 becomes floor(-2.2)
// = -3, where a plain cast of -2.2 would give -2. The range checks must precede the cast, because
// converting a double outside the int range is undefined.
int RoundToInt(double value) {
    const double rounded = std::floor(value + 0.5);
    if (!(rounded >= INT_MIN)) return INT_MIN;  // also NaN
    if (rounded > INT_MAX) return INT_MAX;
    return static_cast<int>(rounded);
}

int Saturate(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

// An image edge moved by the distance its view position travelled, measured in image pixels.
int MovedEdge(int imageEdge, int displayFrom, int displayTo, double scale) {
    // Each position is converted before subtracting, not the distance itself. At scale 2, going
    // from 1 to 2 converts to 1 and 1, a shift of 0, although the distance 1 alone would round to
    // 1.
    const long long shift =
        static_cast<long long>(DisplayToImage(displayTo, scale)) - DisplayToImage(displayFrom, scale);
    return Saturate(imageEdge + shift);
}

}  // namespace

int DisplayToImage(int display, double scale) { return RoundToInt(display / scale); }

int ImageToDisplay(int image, double scale) { return RoundToInt(image * scale); }

QRect DisplayRectOf(const ImageRect& image, double scale) {
    if (image.Width() <= 0 || image.Height() <= 0) return {};
    const int left = ImageToDisplay(image.left, scale);
    const int top = ImageToDisplay(image.top, scale);
    // The size is the difference of converted edges, not a converted size: at scale 0.5, edges 1
    // and 4 become 1 and 2, so the width is 1. A very thin selection can therefore get an empty
    // view rectangle when zoomed out.
    return QRect(left, top, ImageToDisplay(image.right, scale) - left, ImageToDisplay(image.bottom, scale) - top);
}

std::optional<ImageRect> SelectionFromInclusive(long long top, long long left, long long right, long long bottom,
                                                int width, int height) {
    top = std::max(top, 1LL);
    left = std::max(left, 1LL);
    bottom = std::min(bottom, static_cast<long long>(height));
    right = std::min(right, static_cast<long long>(width));
    // The comparison is strict, so a single row or column, such as top 5 and bottom 5, gives
    // nothing.
    if (!(top < bottom && left < right)) return std::nullopt;
    // Only left and top drop by one: 1-based inclusive 1 to 10 becomes 0 to 10 with an exclusive
    // end.
    return ImageRect{static_cast<int>(left - 1), static_cast<int>(top - 1), static_cast<int>(right),
                     static_cast<int>(bottom)};
}

std::optional<ImageRect> RubberBandImageRect(QPoint from, QPoint to, double scale, int width, int height) {
    const ImageRect image{DisplayToImage(std::min(from.x(), to.x()), scale),
                          DisplayToImage(std::min(from.y(), to.y()), scale),
                          DisplayToImage(std::max(from.x(), to.x()), scale),
                          DisplayToImage(std::max(from.y(), to.y()), scale)};
    return ClampToImage(image, width, height);
}

ImageRect MovedImageRect(const ImageRect& image, QPoint fromTopLeft, QPoint toTopLeft, double scale) {
    const int left = MovedEdge(image.left, fromTopLeft.x(), toTopLeft.x(), scale);
    const int top = MovedEdge(image.top, fromTopLeft.y(), toTopLeft.y(), scale);
    // The far edges come from the moved corner plus the old size, so rounding cannot stretch the
    // selection.
    return {left, top, Saturate(static_cast<long long>(left) + image.Width()),
            Saturate(static_cast<long long>(top) + image.Height())};
}

ImageRect ResizedImageRect(const ImageRect& image, const QRect& startDisplay, TrackerHit handle, QPoint delta,
                           double scale) {
    const HandleEdges edges = EdgesOf(handle);
    const int displayRight = startDisplay.x() + startDisplay.width();
    const int displayBottom = startDisplay.y() + startDisplay.height();
    ImageRect result = image;
    if (edges.left) result.left = MovedEdge(image.left, startDisplay.x(), startDisplay.x() + delta.x(), scale);
    if (edges.right) result.right = MovedEdge(image.right, displayRight, displayRight + delta.x(), scale);
    if (edges.top) result.top = MovedEdge(image.top, startDisplay.y(), startDisplay.y() + delta.y(), scale);
    if (edges.bottom) result.bottom = MovedEdge(image.bottom, displayBottom, displayBottom + delta.y(), scale);
    // A left edge dragged from 10 to 25 past a right edge at 20 yields 20 to 25.
    if (result.left > result.right) std::swap(result.left, result.right);
    if (result.top > result.bottom) std::swap(result.top, result.bottom);
    return result;
}

std::optional<ImageRect> AspectRatioRect(const ImageRect& selection, int horizontal, int vertical, int width,
                                         int height) {
    if (horizontal <= 0 || vertical <= 0) return std::nullopt;
    const auto rounded = [](double value) { return static_cast<long long>(std::floor(value + 0.5)); };
    // For a 100 x 70 selection at 4:3, 70 / 3 rounds to 23 and 100 / 4 is 25, so n is 23 and the
    // result 92 x 69.
    long long n = std::min(rounded(static_cast<double>(selection.Height()) / vertical),
                           rounded(static_cast<double>(selection.Width()) / horizontal));
    // The rounding may reach past the old rectangle; it must not reach past the image.
    n = std::min({n, static_cast<long long>(width - selection.left) / horizontal,
                  static_cast<long long>(height - selection.top) / vertical});
    if (n <= 0) return std::nullopt;
    return ImageRect{selection.left, selection.top, static_cast<int>(selection.left + horizontal * n),
                     static_cast<int>(selection.top + vertical * n)};
}

// The sums are taken in 64 bits so large edges cannot overflow; edges 10 and 15 give 12.
QPoint SelectionCentre(const ImageRect& selection) {
    return {static_cast<int>((static_cast<long long>(selection.left) + selection.right) / 2),
            static_cast<int>((static_cast<long long>(selection.top) + selection.bottom) / 2)};
}

}  // namespace brivel
