#pragma once
// How a group of commands is wired to the frame: each group (editing, selection, lossless JPEG, ...)
// lists its command ids with the function that runs each, as a small table in a file of its own. The
// frame only routes: it checks the command's enabling rule, then calls the bound function.
#include "CommandId.h"

#include <span>

namespace brivel {

class CMainFrame;

// Runs one command. `extra` is the value posted with it (the animation generation for a frame
// advance), 0 from menus and keys.
using CommandHandler = void (*)(CMainFrame& frame, long long extra);

struct CommandBinding {
    Cmd id;
    CommandHandler run;
};

using CommandGroup = std::span<const CommandBinding>;

}  // namespace brivel
