#pragma once
// The main window's title: the name of what is shown, then the program, as task switchers list it.
#include <string>

namespace brivel {

inline constexpr const char* kViewerTitle = "Brivel Viewer";

// "photo.jpg - Brivel Viewer" for a file (its name without the folder), "Clipboard3 - Brivel Viewer"
// for a pasted image, "Brivel Viewer" when nothing is shown.
[[nodiscard]] std::string WindowTitleFor(const std::string& shownPath);

}  // namespace brivel
