#pragma once
// The converter's own settings key: window position and the fields it restores.
#include <string>

namespace brivel::convert {

struct ConverterSettings {
    int top = 0;
    int left = 0;
    std::string folder;
    std::string input;       // the filter text
    bool recursive = false;  // stored as "true"/"false"; only the exact text "true" checks the box
    int outputIndex = 0;
    std::string quality;
    int jobs = 1;  // 1 .. kMaxJobs
};

inline constexpr int kMaxJobs = 64;

// The number of viewers run at once when "Jobs" is missing or 0: one per processor core.
[[nodiscard]] int DefaultJobs();

// Every value with the schema's default where it is missing; "Jobs" is kept within 1 .. kMaxJobs.
[[nodiscard]] ConverterSettings ReadConverterSettings();
// False when the store could not be written.
bool WriteConverterSettings(const ConverterSettings& settings);

}  // namespace brivel::convert
