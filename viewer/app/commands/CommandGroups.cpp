#include "CommandGroups.h"

namespace brivel {

std::vector<CommandGroup> AllCommandGroups() {
    return {
        EditCommands(),
        SelectionCommands(),
        JpegCommands(),
        PropertiesCommands(),
        ClipboardCommands(),
        FileCommands(),
        ExternalCommands(),
        ToolCommands(),
        InputCommands(),
    };
}

}  // namespace brivel
