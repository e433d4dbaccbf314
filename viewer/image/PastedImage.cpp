/*
 * Builds and recognises the names of pasted images from the same two prefixes, so a generated name
 * maps back to its kind.
 */
#include "PastedImage.h"

namespace brivel {
namespace {

constexpr std::string_view kPlain = "Clipboard";
constexpr std::string_view kWithTransparency = "ClipboardWithTransparency";

}  // namespace

PastedKind PastedImageKind(std::string_view path) {
    if (path.find('/') != std::string_view::npos || path.find('.') != std::string_view::npos)
        return PastedKind::None;
    // The longer prefix goes first: it begins with the shorter one and would otherwise be reported
    // as Plain.
    if (path.starts_with(kWithTransparency)) return PastedKind::WithTransparency;
    if (path.starts_with(kPlain)) return PastedKind::Plain;
    return PastedKind::None;
}

std::string PastedImageName(PastedKind kind, unsigned counter) {
    if (kind == PastedKind::None) return {};
    std::string name(kind == PastedKind::WithTransparency ? kWithTransparency : kPlain);
    return name + std::to_string(counter);
}

}  // namespace brivel
