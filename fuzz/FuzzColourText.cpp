#include "ColourText.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::uint32_t colour = brivel::ParseColourText(text.c_str());
    // Whatever was parsed, its text form must parse back to its low 24 bits.
    const std::string formatted = brivel::FormatColourText(colour);
    if (brivel::ParseColourText(formatted.c_str()) != (colour & 0xFFFFFFu)) std::abort();
    return 0;
}
