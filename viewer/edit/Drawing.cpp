/*
 * Draws lines, ellipses, rectangles and filled boxes straight into an image's pixels, and also
 * rounds its corners, frames it with borders and reads a colour from it. The basic drawing
 * functions take a ready pixel value, clip to the image and keep no undo. The selection commands
 * all run through DrawInSelection, which copies the image for undo, builds the pixel from the
 * stored colour and the image's alpha, and then draws in place. AddBorders changes the size, so it
 * builds a new block and passes it to ReplaceImage.
 */
#include "Drawing.h"

#include "ColourText.h"
#include "Geometry.h"
#include "ImageHelpers.h"
#include "SettingsStore.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace brivel {

// The defaults set before the switch serve the line, and the other cases override only what
// differs; the box alone falls back to black.
std::uint32_t ReadShapeColour(ShapeColourSetting which) {
    const char* name = "LineColour";
    std::uint32_t fallback = 0xFF0000;
    switch (which) {
        case ShapeColourSetting::Ellipse: name = "EllipseColour"; break;
        case ShapeColourSetting::Rectangle: name = "RectangleColour"; break;
        case ShapeColourSetting::Box: name = "BoxColour"; fallback = 0x000000; break;
        case ShapeColourSetting::Line: break;
    }
    const std::string text = ReadSettingText(name, kFlagTextCapacity, "");
    if (text.empty()) return fallback;
    // Only the 24 colour bits are kept; DrawingPixel adds the alpha.
    return ParseColourText(text.c_str()) & 0xFFFFFFu;
}

// Where alpha is the same all over, the first pixel stands for all and a shape takes that value,
// so drawing keeps the alpha uniform: on a dithered image, whose alpha is 0, shapes get 0 too.
// Otherwise shapes are opaque.
std::uint32_t DrawingAlpha(const PixelImage& image) {
    if (image.IsNull()) return 255;
    if (HasVaryingAlpha(image.pixels, image.width, image.height)) return 255;
    return AlphaOf(image.pixels[0]);
}

Pixel DrawingPixel(const PixelImage& image, ShapeColourSetting which) {
    return MakePixel(ReadShapeColour(which), DrawingAlpha(image));
}

// The coordinates are 64-bit so that callers can pass sums such as centre plus radius without
// overflow before the range test. Points outside are silently skipped.
void SetPixelClipped(PixelImage& image, long long x, long long y, Pixel value) {
    if (image.IsNull() || x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)] =
        value;
}

void DrawLine(PixelImage& image, int x0, int y0, int x1, int y1, Pixel value) {
    // The all-octant Bresenham walk plots, at step k (0..steps), the point whose major coordinate has
    // moved k times and whose minor coordinate has moved m(k) times, with m(k) the smallest m >= 0 for
    // which m * major >= k * minor - err0 (x-major) or m * major >= err0 + k * minor (y-major), err0
    // being the walk's starting error. Computing m(k) directly lets the loop visit only the steps whose
    // major coordinate lies inside the image, so a line between far-away points costs no more than one
    // across the image. The tests hold it against the step-by-step walk.
    if (image.IsNull()) return;
    using Wide = __int128;
    // Two int coordinates can lie almost 2^32 apart, so the distances need 64 bits. The products
    // of step and distance below can outgrow even those, hence Wide.
    const long long dx = std::llabs(static_cast<long long>(x1) - x0);
    const long long dy = std::llabs(static_cast<long long>(y1) - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    const long long err0 = (dx > dy ? dx : -dy) / 2;
    // The smallest m >= 0 with m * b >= a, for a positive b.
    auto ceilPositive = [](Wide a, Wide b) -> Wide { return a <= 0 ? 0 : (a + b - 1) / b; };
    const bool xMajor = dx > dy;
    const long long steps = xMajor ? dx : dy;
    const long long start = xMajor ? x0 : y0;
    const int direction = xMajor ? sx : sy;
    const long long limit = xMajor ? image.width : image.height;
    // Steps whose major coordinate start + direction * k lies in 0..limit-1.
    long long kFirst = direction > 0 ? -start : start - (limit - 1);
    long long kLast = direction > 0 ? limit - 1 - start : start;
    // A start inside the image makes kFirst negative, so it is raised to 0. For x from -50 to 149
    // in an image 100 wide, steps 50 to 149 remain of 0 to 199. When the line misses the image
    // along this axis, kFirst ends up above kLast and nothing is drawn.
    kFirst = std::max(kFirst, 0LL);
    kLast = std::min(kLast, steps);
    for (long long k = kFirst; k <= kLast; ++k) {
        if (xMajor) {
            // From (0, 0) to (5, 2) err0 is 2 and m runs 0, 0, 1, 1, 2, 2 for k = 0 to 5. The
            // minor coordinate may still fall outside the image, which SetPixelClipped handles.
            const Wide m = ceilPositive(static_cast<Wide>(k) * dy - err0, dx);
            SetPixelClipped(image, x0 + sx * k, static_cast<long long>(y0 + sy * m), value);
        } else {
            // err0 is negative or zero here, so adding it plays the part that subtracting it plays
            // in the x-major branch.
            const Wide n = steps == 0 ? 0 : ceilPositive(static_cast<Wide>(k) * dx + err0, dy);
            SetPixelClipped(image, static_cast<long long>(x0 + sx * n), y0 + sy * k, value);
        }
    }
}

// Walks one quarter of the outline in two arcs and mirrors each point into the other three. The
// first arc starts at the top and steps x while the curve is flat, the second starts at the side
// and steps y while it is steep; they meet where b2 * x equals a2 * y. Points plotted twice do no
// harm, since the value is the same.
void DrawEllipse(PixelImage& image, int cx, int cy, int rx, int ry, Pixel value) {
    auto plot4 = [&](long long x, long long y) {
        SetPixelClipped(image, cx + x, cy + y, value);
        SetPixelClipped(image, cx - x, cy + y, value);
        SetPixelClipped(image, cx + x, cy - y, value);
        SetPixelClipped(image, cx - x, cy - y, value);
    };
    const long long a2 = static_cast<long long>(rx) * rx;
    const long long b2 = static_cast<long long>(ry) * ry;
    {
        long long x = 0, y = ry;
        // With f(x, y) = b2 * x * x + a2 * y * y - a2 * b2, sigma is the sum of f at the two
        // candidates for the next column, (x + 1, y) and (x + 1, y - 1). Zero or more means that
        // the lower one fits better.
        long long sigma = 2 * b2 + a2 * (1 - 2 * static_cast<long long>(ry));
        while (b2 * x <= a2 * y) {
            plot4(x, y);
            if (sigma >= 0) {
                // This uses the y before the step, so it must come before the decrement; the same
                // holds for x below.
                sigma += 4 * a2 * (1 - y);
                --y;
            }
            sigma += b2 * (4 * x + 6);
            ++x;
        }
    }
    {
        long long x = rx, y = 0;
        long long sigma = 2 * a2 + b2 * (1 - 2 * static_cast<long long>(rx));
        while (a2 * y <= b2 * x) {
            plot4(x, y);
            if (sigma >= 0) {
                sigma += 4 * b2 * (1 - x);
                --x;
            }
            sigma += a2 * (4 * y + 6);
            ++y;
        }
    }
}

// Row `bottom` and column `right` are drawn on, whereas FillBox stops before them.
void DrawRectangle(PixelImage& image, int left, int top, int right, int bottom, Pixel value) {
    for (int x = left; x < right; ++x) {
        SetPixelClipped(image, x, top, value);
        SetPixelClipped(image, x, bottom, value);
    }
    for (int y = top; y < bottom; ++y) {
        SetPixelClipped(image, left, y, value);
        SetPixelClipped(image, right, y, value);
    }
}

// The box is clipped once up front, so the rows can be filled without testing every pixel.
void FillBox(PixelImage& image, int left, int top, int right, int bottom, Pixel value) {
    if (image.IsNull()) return;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, image.width);
    bottom = std::min(bottom, image.height);
    for (int y = top; y < bottom; ++y) {
        Pixel* row = image.pixels + static_cast<std::size_t>(y) * image.width;
        // A box with right below left would give std::fill a reversed range; the maximum makes it
        // empty instead.
        std::fill(row + left, row + std::max(left, right), value);
    }
}

namespace {

// The selection as the shape commands use it: clamped, then kept off the outermost rows and columns.
// The undo copy is taken here, before anything is drawn.
template <typename Draw>
EditResult DrawInSelection(PixelImage& image, const ImageRect& selection, ShapeColourSetting colour, Draw draw) {
    if (image.IsNull()) return {};
    auto rect = ClampToImage(selection, image.width, image.height);
    if (!rect) return {};
    ImageRect r = *rect;
    // In an image 100 wide, right is at most 99, which is still a column of the image, so a
    // rectangle's right side remains visible.
    r.left = std::max(r.left, 1);
    r.top = std::max(r.top, 1);
    r.right = std::min(r.right, image.width - 1);
    r.bottom = std::min(r.bottom, image.height - 1);
    EditResult result;
    result.undo = CopyImage(image);
    if (result.undo.IsNull()) return {EditOutcome::OutOfMemory, {}};
    // The pixel value is worked out before draw runs, so the alpha comes from the image as it was.
    draw(r, DrawingPixel(image, colour));
    result.outcome = EditOutcome::ChangedInPlace;
    return result;
}

}  // namespace

EditResult DrawEllipseInSelection(PixelImage& image, const ImageRect& selection) {
    return DrawInSelection(image, selection, ShapeColourSetting::Ellipse, [&](const ImageRect& r, Pixel value) {
        // The centre rounds down and the radii are measured to the right and bottom. With left 10
        // and right 21 the centre is 15 and the radius 6, so the outline spans 9 to 21, one column
        // beyond the selection; the left and top margin of 1 leaves room for that.
        const int cx = (r.left + r.right) / 2;
        const int cy = (r.top + r.bottom) / 2;
        DrawEllipse(image, cx, cy, r.right - cx, r.bottom - cy, value);
    });
}

EditResult DrawRectangleInSelection(PixelImage& image, const ImageRect& selection) {
    return DrawInSelection(image, selection, ShapeColourSetting::Rectangle, [&](const ImageRect& r, Pixel value) {
        DrawRectangle(image, r.left, r.top, r.right, r.bottom, value);
    });
}

EditResult FillBoxInSelection(PixelImage& image, const ImageRect& selection) {
    return DrawInSelection(image, selection, ShapeColourSetting::Box, [&](const ImageRect& r, Pixel value) {
        FillBox(image, r.left, r.top, r.right, r.bottom, value);
    });
}

// Takes no undo copy, and neither do the polyline functions.
void DrawLineInLineColour(PixelImage& image, int x0, int y0, int x1, int y1) {
    if (image.IsNull()) return;
    DrawLine(image, x0, y0, x1, y1, DrawingPixel(image, ShapeColourSetting::Line));
}

// `count` is the number of ints, not of points: x and y alternate, and fewer than two points draw
// nothing.
void DrawPolyline(PixelImage& image, const int* coordinates, int count) {
    if (image.IsNull() || !coordinates || count < 4) return;
    // Fetched once, so all segments share one colour and alpha whatever the earlier ones have
    // drawn.
    const Pixel value = DrawingPixel(image, ShapeColourSetting::Line);
    // Stepping by one point makes each segment start where the last one ended: six numbers give
    // two segments, and a seventh is ignored.
    for (int i = 0; i + 3 < count; i += 2)
        DrawLine(image, coordinates[i], coordinates[i + 1], coordinates[i + 2], coordinates[i + 3], value);
}

void DrawPolyline(PixelImage& image, const PtrVector& coordinates) {
    // Numbers beyond the int range were never valid coordinates; they are clamped to it.
    std::vector<int> numbers;
    numbers.reserve(coordinates.Count());
    // A bare cast could wrap a far-off number into the image, turning 4294967301 into 5.
    for (const PtrVector::Item item : coordinates)
        numbers.push_back(static_cast<int>(std::clamp<PtrVector::Item>(item, INT_MIN, INT_MAX)));
    DrawPolyline(image, numbers.data(), static_cast<int>(numbers.size()));
}

EditResult RoundCorners(PixelImage& image) {
    if (image.IsNull()) return {};
    const int w = image.width;
    const int h = image.height;
    // The radius is a sixth of the shorter side, so an image less than 6 pixels wide or high is
    // left alone and yields no undo.
    const int r = std::min(w, h) / 6;
    if (r == 0) return {};
    EditResult result;
    result.undo = CopyImage(image);
    if (result.undo.IsNull()) return {EditOutcome::OutOfMemory, {}};
    // Estimated before the loop, which overwrites the corners. The cut pixels get alpha 0 and the
    // inverse of the background colour.
    const Pixel corner = MakePixel(~EstimateBackgroundColour(image), 0);
    const long long r2 = static_cast<long long>(r) * r;
    for (int j = 0; j < r; ++j) {
        for (int i = 0; i < r; ++i) {
            const long long di = r - i, dj = r - j;
            // Pixels within the radius of the arc's centre (r, r) stay. For r = 10, (3, 3) gives
            // 98 against 100 and stays, while (2, 3) gives 113 and is cut.
            if (di * di + dj * dj <= r2) continue;
            // (i, j) in the top-left square; the other squares mirror it.
            SetPixelClipped(image, i, j, corner);
            SetPixelClipped(image, w - 1 - i, j, corner);
            SetPixelClipped(image, i, h - 1 - j, corner);
            SetPixelClipped(image, w - 1 - i, h - 1 - j, corner);
        }
    }
    result.outcome = EditOutcome::ChangedInPlace;
    return result;
}

// Reads leading digits after optional blanks and a sign, and ignores the rest: "12px" gives 12,
// while "-5", text without digits and null give 0.
int ParseBorderWidth(const char* text) {
    if (!text) return 0;
    // The dialog reads at most 30 characters of each box.
    char buffer[31];
    std::strncpy(buffer, text, sizeof buffer - 1);
    // strncpy writes no terminator when the text fills the 30 characters.
    buffer[sizeof buffer - 1] = '\0';
    const char* p = buffer;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        // Capped after every digit, so a long run of digits cannot overflow the 64-bit value
        // either.
        if (value > INT_MAX) value = INT_MAX;
    }
    return negative ? 0 : static_cast<int>(value);
}

// Suggests the colour of the top-left pixel, or black without an image.
std::string InitialBorderColourText(const PixelImage& image) {
    return FormatColourText(image.IsNull() ? 0 : ColourOf(image.pixels[0]));
}

EditResult AddBorders(PixelImage& image, int top, int left, int right, int bottom, Pixel value) {
    if (image.IsNull() || image.PixelCount() == 0) return {};
    // A negative width counts as no border; if none is left, the image stays as it is and no block
    // is allocated.
    top = std::max(top, 0);
    left = std::max(left, 0);
    right = std::max(right, 0);
    bottom = std::max(bottom, 0);
    if (top == 0 && left == 0 && right == 0 && bottom == 0) return {};
    // Each width may be as large as INT_MAX, so the sums are made in 64 bits. A size that does not
    // fit is reported like a failed allocation.
    const long long newWidth = static_cast<long long>(image.width) + left + right;
    const long long newHeight = static_cast<long long>(image.height) + top + bottom;
    if (!PixelSizeFits(newWidth, newHeight)) return {EditOutcome::OutOfMemory, {}};
    PixelImage framed = AllocateImage(static_cast<int>(newWidth), static_cast<int>(newHeight));
    if (framed.IsNull()) return {EditOutcome::OutOfMemory, {}};
    // The whole block gets the border colour first, then the old rows are copied over its middle.
    // A 100 x 50 image with left and right 10, top and bottom 5 becomes 120 x 60, and its first
    // pixel lands at index 5 * 120 + 10 = 610.
    std::fill(framed.pixels, framed.pixels + framed.PixelCount(), value);
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(framed.pixels + static_cast<std::size_t>(y + top) * framed.width + left,
                    image.pixels + static_cast<std::size_t>(y) * image.width,
                    static_cast<std::size_t>(image.width) * sizeof(Pixel));
    }
    return ReplaceImage(image, framed);
}

std::optional<SelectedColour> SelectedColourAt(const PixelImage& image, const ImageRect& selection) {
    if (image.IsNull()) return std::nullopt;
    const auto rect = ClampToImage(selection, image.width, image.height);
    if (!rect) return std::nullopt;
    // Only the middle pixel is read, with no averaging. Halves round down, so a selection from 10
    // to 11 reads column 10.
    const int x = (rect->left + rect->right) / 2;
    const int y = (rect->top + rect->bottom) / 2;
    const Pixel p = image.pixels[static_cast<std::size_t>(y) * image.width + x];
    SelectedColour colour;
    colour.red = static_cast<int>((p >> 16) & 0xFF);
    colour.green = static_cast<int>((p >> 8) & 0xFF);
    colour.blue = static_cast<int>(p & 0xFF);
    colour.text = FormatColourText(ColourOf(p));
    return colour;
}

}  // namespace brivel
