#include "WindowSystem.h"

namespace brivel {

PlacementRule PlacementRuleFor(std::string_view platformName) {
    // Qt names its Wayland plug-ins "wayland", "wayland-egl", "wayland-xcomposite-glx", ...
    return platformName.substr(0, 7) == "wayland" ? PlacementRule::SizeOnly : PlacementRule::PlaceAndSize;
}

}  // namespace brivel
