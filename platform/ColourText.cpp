#include "ColourText.h"

#include <cstdio>
#include <cstdlib>

namespace brivel {

std::uint32_t ParseColourText(const char* text) {
    if (!text || !*text) return 0;
    if (*text != '#') {
        // A decimal number as atoi reads it; values beyond the 32-bit range are cut to it.
        const long long number = std::strtoll(text, nullptr, 10);
        const long long clamped = number > 0x7FFFFFFFLL ? 0x7FFFFFFFLL : (number < -0x80000000LL ? -0x80000000LL : number);
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(clamped));
    }
    // The stored format is exactly what sscanf reads with this pattern; fields that do not convert
    // stay 0.
    unsigned fields[3] = {0, 0, 0};
    const int converted = std::sscanf(text, "#%02X%02X%02X", &fields[0], &fields[1], &fields[2]);
    if (converted == 1) {
        const unsigned r = fields[0];
        return (r << 16) | (r << 8) | r;
    }
    return (fields[0] << 16) | (fields[1] << 8) | fields[2];
}

std::string FormatColourText(std::uint32_t colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", (colour >> 16) & 0xFF, (colour >> 8) & 0xFF,
                  colour & 0xFF);
    return text;
}

}  // namespace brivel
