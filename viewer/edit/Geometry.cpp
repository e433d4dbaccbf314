/*
 * Rearranges, combines and measures whole pixels without altering their values. Flips and the half
 * swap work inside the existing block, while turns, crops and joins fill a new block and install
 * it only once it is complete, so a failed allocation leaves the image intact. A turn frees the
 * old block, but crop and join pass it on as undo. JoinImageFiles repeats JoinImages and manages
 * the intermediate snapshots, and TrimBorders only reads pixels to compute a smaller rectangle.
 */
#include "Geometry.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace brivel {
namespace {

// The caller chooses the undo block: none after a turn, the old block after a crop or join. undo
// is passed by value, so CropImage can pass image itself and the old handle survives the
// assignment.
EditResult Replace(PixelImage& image, PixelImage replacement, PixelImage undo) {
    image = replacement;
    return EditResult{EditOutcome::Replaced, undo};
}

// No snapshot is needed to get back: each operation that reports this restores the image when run
// a second time.
EditResult ChangedInPlace() {
    return EditResult{EditOutcome::ChangedInPlace, {}};
}

}  // namespace

EditResult RotateQuarterTurn(PixelImage& image, bool clockwise) {
    if (image.IsNull()) return {};
    const int w = image.width;
    const int h = image.height;
    // Width and height change places, so a destination row is h pixels long.
    PixelImage turned = AllocateImage(h, w);
    if (turned.IsNull()) return {EditOutcome::OutOfMemory, {}};
    const Pixel* src = image.pixels;
    Pixel* dst = turned.pixels;
    // Square tiles keep both the rows read and the rows written in cache; a plain row-by-row copy
    // would touch a new cache line (and, on large images, a new page) for every pixel of a column.
    constexpr int kTile = 64;
    for (int y0 = 0; y0 < h; y0 += kTile) {
        // The last tile is cut at the edge: a width of 100 is covered by columns 0 to 63 and 64 to
        // 99.
        const int y1 = std::min(y0 + kTile, h);
        for (int x0 = 0; x0 < w; x0 += kTile) {
            const int x1 = std::min(x0 + kTile, w);
            for (int y = y0; y < y1; ++y) {
                // In a 3 x 2 image, source (2, 1) lands in column 0 of row 2 clockwise, and in
                // column 1 of row 0 the other way.
                const Pixel* row = src + static_cast<std::size_t>(y) * w;
                if (clockwise) {
                    // Source (x, y) goes to column h-1-y of row x.
                    for (int x = x0; x < x1; ++x) dst[static_cast<std::size_t>(x) * h + (h - 1 - y)] = row[x];
                } else {
                    // Source (x, y) goes to column y of row w-1-x.
                    for (int x = x0; x < x1; ++x) dst[static_cast<std::size_t>(w - 1 - x) * h + y] = row[x];
                }
            }
        }
    }
    // The old block can go only now that every pixel has been copied, and no undo refers to it.
    FreePixels(image.pixels);
    return Replace(image, turned, {});
}

EditResult FlipVertical(PixelImage& image) {
    if (image.IsNull()) return {};
    const std::size_t w = static_cast<std::size_t>(image.width);
    // Stopping at half the height keeps a pair from being swapped back. With 5 rows, 0 and 4 then
    // 1 and 3 change places, and row 2 stays.
    for (int y = 0; y < image.height / 2; ++y) {
        Pixel* a = image.pixels + y * w;
        Pixel* b = image.pixels + (image.height - 1 - y) * w;
        std::swap_ranges(a, a + w, b);
    }
    return ChangedInPlace();
}

EditResult FlipHorizontal(PixelImage& image) {
    if (image.IsNull()) return {};
    const std::size_t w = static_cast<std::size_t>(image.width);
    for (int y = 0; y < image.height; ++y) {
        Pixel* row = image.pixels + y * w;
        std::reverse(row, row + w);
    }
    return ChangedInPlace();
}

EditResult TurnUpsideDown(PixelImage& image) {
    if (image.IsNull()) return {};
    // Together the flips send (x, y) to (w - 1 - x, h - 1 - y), which is a half turn. The first
    // result can be dropped because it carries no undo block.
    FlipVertical(image);
    return FlipHorizontal(image);
}

EditResult SwapHalves(PixelImage& image) {
    if (image.IsNull()) return {};
    const std::size_t w = static_cast<std::size_t>(image.width);
    const std::size_t half = w / 2;
    for (int y = 0; y < image.height; ++y) {
        Pixel* row = image.pixels + y * w;
        // With width 5, columns 0 and 1 trade places with 2 and 3.
        std::swap_ranges(row, row + half, row + half);
    }
    return ChangedInPlace();
}

EditResult CropImage(PixelImage& image, const ImageRect& selection) {
    if (image.IsNull()) return {};
    // Clamping keeps the row copies below inside the source block.
    const auto rect = ClampToImage(selection, image.width, image.height);
    if (!rect) return {};
    PixelImage cropped = AllocateImage(rect->Width(), rect->Height());
    if (cropped.IsNull()) return {EditOutcome::OutOfMemory, {}};
    for (int y = 0; y < cropped.height; ++y) {
        std::memcpy(cropped.pixels + static_cast<std::size_t>(y) * cropped.width,
                    image.pixels + static_cast<std::size_t>(rect->top + y) * image.width + rect->left,
                    static_cast<std::size_t>(cropped.width) * sizeof(Pixel));
    }
    // The uncropped block itself becomes the undo snapshot.
    return Replace(image, cropped, image);
}

std::uint32_t EstimateBackgroundColour(const PixelImage& image) {
    if (image.IsNull()) return 0;
    const std::size_t w = static_cast<std::size_t>(image.width);
    const std::size_t h = static_cast<std::size_t>(image.height);
    const std::uint32_t tl = ColourOf(image.pixels[0]);
    const std::uint32_t tr = ColourOf(image.pixels[w - 1]);
    const std::uint32_t bl = ColourOf(image.pixels[(h - 1) * w]);
    const std::uint32_t br = ColourOf(image.pixels[(h - 1) * w + w - 1]);
    // Alpha is ignored here. The right-hand corner wins when it matches the bottom-left one and
    // the other two differ, or matches the one below it and the left side disagrees. Corners A, B,
    // B, B in the order read give B; a top edge of A over a bottom edge of B falls through to A.
    if ((tr == bl && tl != br) || (tr == br && tl != bl)) return tr;
    if (bl == br && tl != tr) return bl;
    return tl;
}

namespace {

// Nothing is checked here: the source must fit into the target at (atX, atY), which JoinImages
// ensures through the joined size.
void CopyInto(PixelImage& target, const PixelImage& source, int atX, int atY) {
    for (int y = 0; y < source.height; ++y) {
        std::memcpy(target.pixels + static_cast<std::size_t>(atY + y) * target.width + atX,
                    source.pixels + static_cast<std::size_t>(y) * source.width,
                    static_cast<std::size_t>(source.width) * sizeof(Pixel));
    }
}

}  // namespace

EditResult JoinImages(PixelImage& image, const PixelImage& other, JoinSide side) {
    if (image.IsNull() || other.IsNull()) return {};
    // The sums are formed in 64 bits so they cannot overflow before PixelSizeFits has judged them;
    // only then are they narrowed to int.
    const long long w = image.width, h = image.height, w2 = other.width, h2 = other.height;
    const bool vertical = side == JoinSide::Above || side == JoinSide::Below;
    const long long newWidth = vertical ? std::max(w, w2) : w + w2;
    const long long newHeight = vertical ? h + h2 : std::max(h, h2);
    if (!PixelSizeFits(newWidth, newHeight)) return {EditOutcome::OutOfMemory, {}};
    PixelImage joined = AllocateImage(static_cast<int>(newWidth), static_cast<int>(newHeight));
    if (joined.IsNull()) return {EditOutcome::OutOfMemory, {}};
    // Filling first leaves the background wherever neither copy reaches. A 40 x 80 image joined to
    // the right of a 100 x 50 one gives 140 x 80, with a 100 x 30 strip under the first.
    std::fill(joined.pixels, joined.pixels + joined.PixelCount(), MakePixel(EstimateBackgroundColour(image), 0));
    switch (side) {
        case JoinSide::Above:
            CopyInto(joined, image, 0, other.height);
            CopyInto(joined, other, 0, 0);
            break;
        case JoinSide::Left:
            CopyInto(joined, image, other.width, 0);
            CopyInto(joined, other, 0, 0);
            break;
        case JoinSide::Right:
            CopyInto(joined, image, 0, 0);
            CopyInto(joined, other, image.width, 0);
            break;
        case JoinSide::Below:
            CopyInto(joined, image, 0, 0);
            CopyInto(joined, other, 0, image.height);
            break;
    }
    const PixelImage old = image;
    return Replace(image, joined, old);
}

EditResult JoinImageFiles(PixelImage& image, const std::vector<std::string>& paths, JoinSide side,
                          const ImageFileLoader& load, const char** message) {
    // Cleared first, so a message left from an earlier call is not taken for a failure of this
    // one.
    if (message) *message = nullptr;
    EditResult result;
    for (const std::string& path : paths) {
        PixelImage other = load(path.c_str());
        if (other.IsNull()) {
            if (message) *message = kCouldNotLoadImage;
            break;
        }
        EditResult joined = JoinImages(image, other, side);
        // The joined block holds its own copy of these pixels, so the loaded image is released
        // whether or not the join worked.
        FreeImage(other);
        if (joined.outcome != EditOutcome::Replaced) {
            // A failure is reported only if nothing was joined before it; otherwise the outcome
            // stays Replaced and the undo block is still handed over.
            if (result.outcome == EditOutcome::Unchanged) result.outcome = joined.outcome;
            break;
        }
        // Only one level of undo: the image before this join replaces the one before the last.
        FreeImage(result.undo);
        // After files A, B and C, undo holds the image with A and B joined.
        result = joined;
    }
    return result;
}

namespace {

// An empty range counts as border. A selection of just the image's last column becomes empty in
// TrimBorders, so every row passes and no rectangle results.
bool RowIs(const PixelImage& image, int y, int left, int right, Pixel value) {
    const Pixel* row = image.pixels + static_cast<std::size_t>(y) * image.width;
    for (int x = left; x < right; ++x)
        if (row[x] != value) return false;
    return true;
}

bool ColumnIs(const PixelImage& image, int x, int top, int bottom, Pixel value) {
    for (int y = top; y < bottom; ++y)
        if (image.pixels[static_cast<std::size_t>(y) * image.width + x] != value) return false;
    return true;
}

}  // namespace

std::optional<ImageRect> TrimBorders(const PixelImage& image, const ImageRect& selection) {
    if (image.IsNull()) return std::nullopt;
    const auto rect = ClampToImage(selection, image.width, image.height);
    if (!rect) return std::nullopt;
    int left = rect->left, top = rect->top, right = rect->right, bottom = rect->bottom;
    auto at = [&](int x, int y) { return image.pixels[static_cast<std::size_t>(y) * image.width + x]; };
    // right and bottom are exclusive, hence the - 1. Whole pixels are compared, so corners that
    // differ only in alpha do not agree.
    const Pixel tl = at(left, top), tr = at(right - 1, top), bl = at(left, bottom - 1), br = at(right - 1, bottom - 1);
    Pixel border;
    if (tl == tr && tr == br) border = tl;
    else if (tr == br && br == bl) border = tr;
    else if (tl == tr && tr == bl) border = tl;
    else if (tl == bl && bl == br) border = br;
    else return std::nullopt;

    // A selection that reaches the image edge leaves the last column and row out of the search.
    if (right >= image.width) right = image.width - 1;
    // In an image 80 rows high, a selection down to the edge is searched through row 78, and row
    // 79 is left out of the result.
    if (bottom >= image.height) bottom = image.height - 1;

    int newTop = top;
    while (newTop < bottom && RowIs(image, newTop, left, right, border)) ++newTop;
    if (newTop >= bottom) return std::nullopt;
    // newBottom is the last row kept, unlike the exclusive bottom, so the returned rectangle adds
    // 1.
    int newBottom = bottom - 1;
    while (newBottom > top && RowIs(image, newBottom, left, right, border)) --newBottom;
    if (newBottom <= top) return std::nullopt;
    int newLeft = left;
    while (newLeft < right && ColumnIs(image, newLeft, top, bottom, border)) ++newLeft;
    // The row search has already found a pixel that differs from the border, so both column
    // searches stop at or before it and the width stays at least 1.
    int newRight = right;
    while (newRight - 1 > left && ColumnIs(image, newRight - 1, top, bottom, border)) --newRight;
    return ImageRect{newLeft, newTop, newRight, newBottom + 1};
}

}  // namespace brivel
