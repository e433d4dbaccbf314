#pragma once
// A rectangle of image pixels: left and top inclusive, right and bottom exclusive.
#include <optional>

namespace brivel {

struct ImageRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    [[nodiscard]] int Width() const { return right - left; }
    [[nodiscard]] int Height() const { return bottom - top; }
    bool operator==(const ImageRect&) const = default;
};

// Each edge clamped into the image (left and right to 0..width, top and bottom to 0..height); nothing
// when the clamped rectangle has no width or no height. This is how every operation reads the
// selection, so a selection dragged past the image edge still works.
[[nodiscard]] inline std::optional<ImageRect> ClampToImage(const ImageRect& rect, int width, int height) {
    auto clamp = [](int v, int high) { return v < 0 ? 0 : (v > high ? high : v); };
    const ImageRect clamped{clamp(rect.left, width), clamp(rect.top, height), clamp(rect.right, width),
                            clamp(rect.bottom, height)};
    if (clamped.right <= clamped.left || clamped.bottom <= clamped.top) return std::nullopt;
    return clamped;
}

}  // namespace brivel
