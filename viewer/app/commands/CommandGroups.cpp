#include "CommandGroups.h"

namespace brivel {

std::vector<CommandGroup> AllCommandGroups() {
    return {
        EditCommands(),
        ResampleCommands(),
        TransparencyCommands(),
        DrawingCommands(),
        SelectionCommands(),
        JpegCommands(),
        PropertiesCommands(),
        ClipboardCommands(),
        FileCommands(),
        ExternalCommands(),
    };
}

}  // namespace brivel
