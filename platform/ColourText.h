#pragma once
// Colours in the settings are texts "#RRGGBB"; in the program they are 0xRRGGBB integers.
#include <cstdint>
#include <string>

namespace brivel {

// "#RRGGBB" -> 0xRRGGBB. Only the fields that convert count: "#80" is the grey 0x808080, "#1234" is
// 0x123400. A text without "#" is a decimal number ("255" is 0x0000FF). Null or empty gives 0.
[[nodiscard]] std::uint32_t ParseColourText(const char* text);

// 0xRRGGBB -> "#RRGGBB" with upper-case digits; bits above 23 are ignored.
[[nodiscard]] std::string FormatColourText(std::uint32_t colour);

}  // namespace brivel
