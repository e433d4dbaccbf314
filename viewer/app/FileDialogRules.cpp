/*
 * Filter text is converted to Qt's form, and paths are cut at their last "/" or tested by their
 * ending. All of it is string work that never touches the disk, so a path need not exist.
 */
#include "FileDialogRules.h"

#include <algorithm>
#include <cctype>

namespace brivel {
namespace {

std::string Lower(std::string text) {
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes
    // above 127 can be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    // The size test must come first, or the subtraction would wrap around for a text shorter than
    // the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string NamePart(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}


}  // namespace

std::vector<std::string> QtFiltersFromPipeText(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto bar = text.find('|', start);
        // Empty parts are kept, so "A|*.a||" gives "A", "*.a", "", "" and the pairs stay aligned.
        parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::vector<std::string> filters;
    // A last description without patterns is dropped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string description = parts[i];
        std::string patterns = parts[i + 1];
        if (description.empty() && patterns.empty()) break;  // the closing "||"
        std::replace(patterns.begin(), patterns.end(), ';', ' ');
        // Qt reads the patterns from the last parentheses, so the description's own are replaced.
        const auto open = description.rfind(" (");
        // "Images (*.jpg)" with "*.jpg;*.png" becomes "Images (*.jpg *.png)".
        if (open != std::string::npos && !description.empty() && description.back() == ')')
            description.erase(open);
        filters.push_back(description + " (" + patterns + ")");
    }
    return filters;
}




std::string SaveInitialName(const std::string& path) {
    // The folder goes first, so a dot in a folder name cannot cut the path.
    std::string name = NamePart(path);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

std::string SaveStartFolder(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // A bare file name gives an empty folder.
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return path.substr(0, slash);
}


bool IsImageListPath(const std::string& path) { return EndsWith(Lower(path), ".lst"); }


bool IsJpegName(const std::string& path) {
    const std::string lower = Lower(path);
    return EndsWith(lower, ".jpg") || EndsWith(lower, ".jpeg");
}

}  // namespace brivel
