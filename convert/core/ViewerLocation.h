#pragma once
// Where the converter finds the viewer it runs.
#include <string>

namespace brivel::convert {

struct ViewerLocation {
    std::string path;   // the viewer to run; the first candidate when none was found
    bool found = false;
};

// The viewer beside the converter's own program file, else "Brivel" on the search path.
[[nodiscard]] ViewerLocation LocateViewer(const std::string& programFolder);

}  // namespace brivel::convert
