/*
 * Holds the tables that turn metadata codes into words, and the two lookups over them. The arrays
 * are private to this file; other code reaches them through the spans and passes one to NameOf,
 * while the orientation table is used by OrientationName alone. The tables have gaps and are
 * searched entry by entry, so a code must never be used as an index.
 */
#include "ValueNames.h"

namespace brivel {
namespace {

// Code 1 has no entry because the fallback of OrientationName already gives its word.
constexpr ValueName kOrientation[] = {
    {2, "Mirror Horizontal"},
    {3, "Rotate 180"},
    {4, "Mirror Vertical"},
    {5, "Mirror Horizontal and Rotate 270 CW"},
    {6, "Rotate 90 CW"},
    {7, "Mirror Horizontal and Rotate 90 CW"},
    {8, "Rotate 270 C"},  // the viewer has always shown it cut short like this
};

// Codes 5 to 8 have no entry, so NameOf writes them as numbers.
constexpr ValueName kLightSource[] = {
    {1, "Daylight"},
    {2, "Fluorescent"},
    {3, "Incandescent (Tungsten)"},
    {4, "Flash"},
    {9, "Sunny"},
    {10, "Cloudy"},
    {11, "Shade"},
    {12, "Daylight Fluorescent (7100K)"},
    {13, "Day White Fluorescent (5400K)"},
    {14, "Cool White Fluorescent (4500K)"},
    {15, "White Fluorescent (3700K)"},
};

constexpr ValueName kMeteringMode[] = {
    {1, "Average"}, {2, "Center Weighted"}, {3, "Spot"}, {4, "Multi-Spot"}, {5, "Matrix"}, {6, "Partial"},
};

constexpr ValueName kCompressionLevel[] = {{1, "Low"}, {2, "Standard"}, {4, "Fine"}};

constexpr ValueName kSceneCapture[] = {{1, "Landscape"}, {2, "Portrait"}, {3, "Night Scene"}};

// The high codes match only as positive ints; a 16-bit value read as signed would turn 65535 into
// -1 and miss its entry.
constexpr ValueName kExifColourSpace[] = {
    {1, "sRGB"}, {2, "Adobe RGB"}, {65533, "Wide Gamut RGB"}, {65534, "ICC Profile"}, {65535, "Uncalibrated"},
};

// The report skips codes below 2, so the first entry is not reached from there.
constexpr ValueName kSensingMethod[] = {
    {1, "Not Defined"},
    {2, "One-chip Colour Area"},
    {3, "Two-chip Colour Area"},
    {4, "Three-chip Colour Area"},
    {5, "Colour Sequential Area"},
    {7, "Trilinear"},
    {8, "Colour Sequential Linea"},
};

constexpr ValueName kJpegColourSpace[] = {{1, "Grayscale"}, {2, "RGB"}, {3, "YCbCr"}, {4, "CMYK"}, {5, "YCCK"}};

constexpr ValueName kPngColourType[] = {
    {0, "Grayscale"}, {2, "RGB"}, {3, "Palette"}, {4, "Grayscale+Alpha"}, {6, "RGB+Alpha"},
};

constexpr ValueName kBmpCompression[] = {{0, "Uncompressed"}, {1, "RLE8"}, {2, "RLE4"}, {3, "Bitfields"}};

}  // namespace

// The spans refer to the arrays above without copying them. A const at namespace scope is local to
// its file by default; the extern declarations in the header are what make these visible
// elsewhere.
const std::span<const ValueName> kLightSourceNames{kLightSource};
const std::span<const ValueName> kMeteringModeNames{kMeteringMode};
const std::span<const ValueName> kCompressionLevelNames{kCompressionLevel};
const std::span<const ValueName> kSceneCaptureNames{kSceneCapture};
const std::span<const ValueName> kExifColourSpaceNames{kExifColourSpace};
const std::span<const ValueName> kSensingMethodNames{kSensingMethod};
const std::span<const ValueName> kJpegColourSpaceNames{kJpegColourSpace};
const std::span<const ValueName> kPngColourTypeNames{kPngColourType};
const std::span<const ValueName> kBmpCompressionNames{kBmpCompression};

// Returns the first match, so a duplicate code later in a table would have no effect. In the light
// source table 9 gives "Sunny", while 5 is not listed and gives "5".
std::string NameOf(std::span<const ValueName> table, int value) {
    for (const ValueName& entry : table)
        if (entry.value == value) return entry.name;
    return std::to_string(value);
}

// Unlike NameOf this never shows a number: 6 gives "Rotate 90 CW", and 0, 1 or 9 give the default
// word.
std::string OrientationName(int orientation) {
    for (const ValueName& entry : kOrientation)
        if (entry.value == orientation) return entry.name;
    return "Horizontal (Normal)";
}

}  // namespace brivel
