#pragma once
// Zoom and fit arithmetic of the view, kept apart from any window so it can be checked exactly.
//
// `zoom` is either a positive scale factor or a negative fit request: -1 fit to screen, -2 fit to
// width, -3 fit to height. A fit request lives only until the next install replaces it by a factor.
namespace brivel {

inline constexpr float kFitScreen = -1.0f;
inline constexpr float kFitWidth = -2.0f;
inline constexpr float kFitHeight = -3.0f;
// Six steps double the size: 2 to the power 1/6.
inline constexpr float kZoomStep = 1.122462f;

struct FitInput {
    float zoomCode;          // a negative fit request
    int imageWidth;          // w
    int imageHeight;         // h
    double areaWidth;        // W: the screen in fullscreen, the work area of a maximised window else
    double areaHeight;       // H
    bool fullscreen;
    double fitWidthFactor;   // "FitWidthFactor" / 1000, 0.97 by default
    double fitHeightFactor;  // "FitHeightFactor" / 1000, 0.9 by default
};

// The factor a fit request gives. Computed in double precision, stored as a 32-bit float.
[[nodiscard]] float FitFactor(const FitInput& input);

struct ScaledSize {
    int width = 0;
    int height = 0;
};

// True when the pixels are shown as they are (zoom within 0.999 .. 1.001).
[[nodiscard]] bool IsUnscaledZoom(float zoom);

// The display size at a zoom: each side x zoom, rounded as integer part of (value + 0.5). A side that
// would round to 0 becomes 1, and a size beyond the pixel limit is reported by `fits` = false.
[[nodiscard]] ScaledSize ScaledSizeFor(int width, int height, float zoom, bool* fits = nullptr);

enum class ScaleMethod { None, Resample, Nearest, Vector };
// How an image is brought to its display size: unscaled near 1, the resampler below 2, pixel
// replication from 2 on; vector drawings are rendered again at the target size.
[[nodiscard]] ScaleMethod ChooseScaleMethod(float zoom, bool vectorSource);

// The width of the display bitmap: the scaled width rounded up to a multiple of 4.
[[nodiscard]] constexpr int DisplayWidthFor(int width) { return (width + 3) & ~3; }

// The zoom in percent as the status bar and the overlay show it.
[[nodiscard]] unsigned ZoomPercent(float zoom);

}  // namespace brivel
