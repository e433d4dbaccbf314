#include "SelectionMath.h"

#include <algorithm>

namespace brivel {

int DisplayToImage(int display, double zoom) { return static_cast<int>(display / zoom + 0.5); }

int ImageToDisplay(int image, double zoom) { return static_cast<int>(image * zoom + 0.5); }

std::optional<ImageRect> SelectionFromInclusive(long long top, long long left, long long right, long long bottom,
                                                int width, int height) {
    top = std::max(top, 1LL);
    left = std::max(left, 1LL);
    bottom = std::min(bottom, static_cast<long long>(height));
    right = std::min(right, static_cast<long long>(width));
    if (!(top < bottom && left < right)) return std::nullopt;
    return ImageRect{static_cast<int>(left - 1), static_cast<int>(top - 1), static_cast<int>(right),
                     static_cast<int>(bottom)};
}

}  // namespace brivel
