/*
 * Converts stored flags and integers into the values the viewer uses. The two "Disable..."
 * settings are stored as negatives, so they are inverted on reading; nothing is cached here.
 */
#include "ViewerSettings.h"

#include "SettingsSchema.h"

namespace brivel {

StartSettings ReadStartSettings() {
    StartSettings settings;
    settings.toolbarVisible = ReadFlagSetting("ToolbarVisible");
    settings.statusVisible = ReadFlagSetting("StatusVisible");
    settings.useJoystick = ReadFlagSetting("UseJoystick");
    settings.useGestures = ReadFlagSetting("UseGestures");
    settings.progressEnabled = !ReadFlagSetting("DisableProgress");
    settings.numericSortEnabled = !ReadFlagSetting("DisableNumericSort");
    return settings;
}

bool IsProgressLineEnabled() { return !ReadFlagSetting("DisableProgress"); }

// Both bounds are accepted: 100 gives 0.1 and 10000 gives 10.0, while 0, 99 or a negative number
// gives the fallback.
double FitFactorFromThousandths(int thousandths, double fallback) {
    const double factor = thousandths / 1000.0;
    return (factor < 0.1 || factor > 10.0) ? fallback : factor;
}

double FitWidthFactor() { return FitFactorFromThousandths(ReadIntSetting("FitWidthFactor"), 0.97); }

double FitHeightFactor() { return FitFactorFromThousandths(ReadIntSetting("FitHeightFactor"), 0.9); }

}  // namespace brivel
