#include "EditDialogRules.h"

#include "ColourText.h"
#include "Drawing.h"
#include "SettingsSchema.h"
#include "SettingsStore.h"

namespace brivel {

ResampleChoices InitialResampleChoices(int width, int height) {
    ResampleChoices choices;
    choices.widthText = std::to_string(width);
    choices.heightText = std::to_string(height);
    choices.keepAspect = ReadIntSetting("KeepAspectRatio") != 0;
    choices.sharpen = ReadIntSetting("SharpenAfterResample") != 0;
    choices.useResize = ReadIntSetting("UseResize") != 0;
    return choices;
}

namespace {

// Each write rewrites the settings file safely (and waits for the disk), which costs tens of
// milliseconds on a busy machine; a value that reads the same already is left alone.
void StoreFlag(const char* name, bool on) {
    const std::int32_t value = on ? 1 : 0;
    if (ReadIntSetting(name) != value) WriteSettingInt(name, value);
}

}  // namespace

void StoreResampleChoices(const ResampleChoices& choices) {
    StoreFlag("KeepAspectRatio", choices.keepAspect);
    StoreFlag("SharpenAfterResample", choices.sharpen);
    StoreFlag("UseResize", choices.useResize);
}

ResampleRequest ResampleRequestFor(const ResampleChoices& choices, bool drawing) {
    ResampleRequest request;
    request.width = RequestedSize(choices.widthText);
    request.height = RequestedSize(choices.heightText);
    request.useResize = choices.useResize && !drawing;
    request.sharpen = choices.sharpen && !drawing;
    return request;
}

BorderChoices InitialBorderChoices(const PixelImage& image) {
    BorderChoices choices;
    choices.colour = InitialBorderColourText(image);
    return choices;
}

BorderRequest BorderRequestFor(const BorderChoices& choices) {
    BorderRequest request;
    request.top = ParseBorderWidth(choices.top.c_str());
    request.left = ParseBorderWidth(choices.left.c_str());
    request.right = ParseBorderWidth(choices.right.c_str());
    request.bottom = ParseBorderWidth(choices.bottom.c_str());
    // The box is read up to 30 characters, as the width boxes are.
    request.value = ParseColourText(choices.colour.substr(0, 30).c_str());
    return request;
}

}  // namespace brivel
