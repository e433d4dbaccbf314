#pragma once
// The rule of the Custom Selection dialog: four typed texts (Top, Left, Width, Height) become the
// 1-based inclusive bounds that SetSelection clamps into the image.
#include <string>

namespace brivel {

// A typed decimal number as the dialog reads it: leading blanks and a sign allowed, the digits up to
// the first other character count ("120 px" is 120); a text without a leading number is 0. Numbers
// past the 64-bit range are held at its ends.
[[nodiscard]] long long ParseTypedNumber(const std::string& text);

struct InclusiveBounds {
    long long top = 0;
    long long left = 0;
    long long right = 0;
    long long bottom = 0;
    bool operator==(const InclusiveBounds&) const = default;
};

// (Top, Left, Left + Width - 1, Top + Height - 1), with sums that saturate instead of wrapping, so
// huge typed sizes clamp to the image edge.
[[nodiscard]] InclusiveBounds CustomSelectionBounds(long long top, long long left, long long width, long long height);

}  // namespace brivel
