#pragma once
// What the editing dialogs start with, store and hand to the operations, apart from any window: the
// Resample Image dialog and the Add Borders dialog.
#include "PixelImage.h"
#include "ResampleCommand.h"

#include <string>

namespace brivel {

// The resample dialog's fields.
struct ResampleChoices {
    std::string widthText;
    std::string heightText;
    bool keepAspect = true;
    bool sharpen = true;
    bool useResize = false;
};

// The dialog's start: the image's size as decimal numbers and the three boxes from the settings
// ("KeepAspectRatio" 1, "SharpenAfterResample" 1, "UseResize" 0 when missing).
[[nodiscard]] ResampleChoices InitialResampleChoices(int width, int height);

// What OK stores: the three boxes as 1 or 0 (a value that reads the same already is not written again).
void StoreResampleChoices(const ResampleChoices& choices);

// The resize the command runs. A size text that is no number counts as 0, a size below 1 as 1. For a
// drawing, which is rendered again at the new size, the sharpen and nearest boxes are disabled, and a
// box the user cannot untick does not count.
[[nodiscard]] ResampleRequest ResampleRequestFor(const ResampleChoices& choices, bool drawing);

// The Add Borders dialog's fields.
struct BorderChoices {
    std::string top = "0";
    std::string left = "0";
    std::string right = "0";
    std::string bottom = "0";
    std::string colour;  // "#RRGGBB"
};

// The dialog's start: no borders, in the colour of the image's top-left pixel.
[[nodiscard]] BorderChoices InitialBorderChoices(const PixelImage& image);

struct BorderRequest {
    int top = 0;
    int left = 0;
    int right = 0;
    int bottom = 0;
    Pixel value = 0;  // the parsed colour as it stands, so its alpha byte is 0
};

// The widths read as decimal integers (unreadable text and negative values count as 0) and the colour
// text parsed.
[[nodiscard]] BorderRequest BorderRequestFor(const BorderChoices& choices);

}  // namespace brivel
