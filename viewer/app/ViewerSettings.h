#pragma once
// How the viewer turns stored settings into its own values.
namespace brivel {

// The values read once when the main window is created; they take effect at the next start.
struct StartSettings {
    bool toolbarVisible = false;
    bool statusVisible = true;
    bool useJoystick = true;
    bool useGestures = true;
    bool progressEnabled = true;     // the inverse of "DisableProgress"
    bool numericSortEnabled = false; // the inverse of "DisableNumericSort"
};

[[nodiscard]] StartSettings ReadStartSettings();

// "DisableProgress" is read again before each image load.
[[nodiscard]] bool IsProgressLineEnabled();

// The fit factors: the stored thousandths / 1000, or 0.97 (width) and 0.9 (height) when the quotient
// lies outside 0.1 .. 10. Read anew at every fit.
[[nodiscard]] double FitWidthFactor();
[[nodiscard]] double FitHeightFactor();

// The factor rule itself, for a stored value and its fallback.
[[nodiscard]] double FitFactorFromThousandths(int thousandths, double fallback);

}  // namespace brivel
