#pragma once
// The words the properties report uses for metadata codes. A value outside its table is written as a
// decimal number; the orientation table has a default word instead.
#include <span>
#include <string>

namespace brivel {

struct ValueName {
    int value;
    const char* name;
};

extern const std::span<const ValueName> kLightSourceNames;
extern const std::span<const ValueName> kMeteringModeNames;
extern const std::span<const ValueName> kCompressionLevelNames;
extern const std::span<const ValueName> kSceneCaptureNames;
extern const std::span<const ValueName> kExifColourSpaceNames;
extern const std::span<const ValueName> kSensingMethodNames;
extern const std::span<const ValueName> kJpegColourSpaceNames;
extern const std::span<const ValueName> kPngColourTypeNames;
extern const std::span<const ValueName> kBmpCompressionNames;

// The table's word for `value`, or the value in decimal.
[[nodiscard]] std::string NameOf(std::span<const ValueName> table, int value);

// The orientation's word; 1, 0 and every value outside 2..8 read "Horizontal (Normal)".
[[nodiscard]] std::string OrientationName(int orientation);

}  // namespace brivel
