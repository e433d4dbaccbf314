#include "CommandGroups.h"

namespace brivel {

std::vector<CommandGroup> AllCommandGroups() {
    return {
        EditCommands(),
    };
}

}  // namespace brivel
