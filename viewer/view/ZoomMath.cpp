/*
 * Pure arithmetic that turns a fit code into a zoom factor, which the other functions then turn
 * into a display size, scaling method or percentage.
 */
#include "ZoomMath.h"

#include "PixelImage.h"

#include <algorithm>
#include <cmath>

namespace brivel {

float FitFactor(const FitInput& in) {
    const double w = in.imageWidth > 0 ? in.imageWidth : 1;
    const double h = in.imageHeight > 0 ? in.imageHeight : 1;
    double factor;
    // The thresholds lie midway between the codes -1, -2 and -3, so no exact float comparison is
    // needed.
    if (in.zoomCode < -2.5f) {
        factor = in.areaHeight / h;
        if (!in.fullscreen)
            factor *= in.fitHeightFactor;
        else if (w > h)
            factor *= 0.97;
    } else if (in.zoomCode < -1.5f) {
        factor = in.areaWidth / w;
        if (!in.fullscreen)
            factor *= in.fitWidthFactor;
        else if (h > w)
            factor *= 0.97;
    } else {
        double fw = in.areaWidth / w;
        double fh = in.areaHeight / h;
        if (!in.fullscreen) {
            fw *= in.fitWidthFactor;
            fh *= in.fitHeightFactor;
        }
        factor = std::min(fw, fh);
    }
    return static_cast<float>(factor);
}

// Written negated, so a NaN zoom also counts as unscaled.
bool IsUnscaledZoom(float zoom) { return !(zoom < 0.999f || zoom > 1.001f); }

ScaledSize ScaledSizeFor(int width, int height, float zoom, bool* fits) {
    double w = std::floor(width * static_cast<double>(zoom) + 0.5);
    double h = std::floor(height * static_cast<double>(zoom) + 0.5);
    // Repeated zooming out may ask for less than a pixel; keep at least one.
    if (!(w >= 1.0)) w = 1.0;
    if (!(h >= 1.0)) h = 1.0;
    // The limit applies to the width padded to a multiple of 4 (1001 counts as 1004); testing
    // against 2e9 first keeps the casts in range.
    const bool ok = w < 2e9 && h < 2e9 &&
                    PixelSizeFits((static_cast<long long>(w) + 3) & ~3LL, static_cast<long long>(h));
    if (fits) *fits = ok;
    // A size over the limit comes back as 0 x 0, even without `fits`.
    if (!ok) return {};
    return {static_cast<int>(w), static_cast<int>(h)};
}

ScaleMethod ChooseScaleMethod(float zoom, bool vectorSource) {
    if (IsUnscaledZoom(zoom)) return ScaleMethod::None;
    if (vectorSource) return ScaleMethod::Vector;
    return zoom < 2.0f ? ScaleMethod::Resample : ScaleMethod::Nearest;
}

unsigned ZoomPercent(float zoom) {
    const double percent = static_cast<double>(zoom) * 100.0 + 0.5;
    // Also catches NaN, which must not reach the cast.
    if (!(percent > 0)) return 0;
    if (percent > 4e9) return 4000000000u;
    return static_cast<unsigned>(percent);
}

}  // namespace brivel
