/*
 * Collects the command groups into one vector of spans, which copies no bindings: the tables must
 * outlive every use of the vector.
 */
#include "CommandGroups.h"

namespace brivel {

std::vector<CommandGroup> AllCommandGroups() {
    return {
        AnimationCommands(),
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
        ToolCommands(),
        InputCommands(),
    };
}

}  // namespace brivel
