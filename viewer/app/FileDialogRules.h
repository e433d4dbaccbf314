#pragma once
// The rules around the open and save dialogs and dropped files, as plain functions.
#include <functional>
#include <string>
#include <vector>

namespace brivel {

// Turns a filter text of the "Description|patterns|Description|patterns||" form into Qt's filter
// entries "Description (pattern pattern)", keeping the order, so entry n is still entry n.
[[nodiscard]] std::vector<std::string> QtFiltersFromPipeText(const std::string& text);




// The save dialog's initial name: the file name without its folder and without its extension.
[[nodiscard]] std::string SaveInitialName(const std::string& path);
// The folder Save (source folder) starts in: the path cut at its last "/", a root "/" kept.
[[nodiscard]] std::string SaveStartFolder(const std::string& path);


// True when the name ends with ".lst", ignoring case.
[[nodiscard]] bool IsImageListPath(const std::string& path);
// True when the name ends with ".jpg" or ".jpeg" (as the JPEG commands' enabling asks).
[[nodiscard]] bool IsJpegName(const std::string& path);

}  // namespace brivel
