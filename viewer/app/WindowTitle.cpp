#include "WindowTitle.h"

namespace brivel {

std::string WindowTitleFor(const std::string& shownPath) {
    // A pasted image's made-up name has no folder, so the last "/" finds the name of both kinds.
    const std::size_t slash = shownPath.find_last_of('/');
    const std::string name = slash == std::string::npos ? shownPath : shownPath.substr(slash + 1);
    if (name.empty()) return kViewerTitle;
    return name + " - " + kViewerTitle;
}

}  // namespace brivel
