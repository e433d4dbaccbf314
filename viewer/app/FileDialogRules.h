#pragma once
// The rules around the open and save dialogs and dropped files, as plain functions.
#include <functional>
#include <string>
#include <vector>

namespace brivel {

// Turns a filter text of the "Description|patterns|Description|patterns||" form into Qt's filter
// entries "Description (pattern pattern)", keeping the order, so entry n is still entry n.
[[nodiscard]] std::vector<std::string> QtFiltersFromPipeText(const std::string& text);

// True when the path's extension (from its last "."; lower-cased, prefixed with "*") ends the
// pattern list or appears in it followed by ";".
[[nodiscard]] bool IsOpenablePath(const std::string& path, const std::string& patternList);

// True when "|*." + extension (lower-cased) ends the save filter or appears in it followed by "|".
[[nodiscard]] bool IsSavableExtension(const std::string& extensionWithoutDot, const std::string& saveFilter);

// The extension of save filter entry n (1-based), such as ".webp"; empty when there is none.
[[nodiscard]] std::string SaveFilterExtension(const std::string& saveFilter, int n);

// The save dialog's initial name: the file name without its folder and without its extension.
[[nodiscard]] std::string SaveInitialName(const std::string& path);
// The folder Save (source folder) starts in: the path cut at its last "/", a root "/" kept.
[[nodiscard]] std::string SaveStartFolder(const std::string& path);

// The name actually written: when the chosen name has no dot in its last part, or its extension is not
// savable, the extension of filter entry n is appended, or ".webp" when that is empty.
[[nodiscard]] std::string CompleteSaveName(const std::string& chosen, int filterIndex, const std::string& saveFilter);

// True when the name ends with ".lst", ignoring case.
[[nodiscard]] bool IsImageListPath(const std::string& path);
// True when the extension is ".mp4" or ".webm", ignoring case.
[[nodiscard]] bool IsVideoPath(const std::string& path);
// True when the name ends with ".jpg" or ".jpeg" (as the JPEG commands' enabling asks).
[[nodiscard]] bool IsJpegName(const std::string& path);

}  // namespace brivel
