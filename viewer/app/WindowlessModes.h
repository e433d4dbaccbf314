#pragma once
// The three modes that do one job on one file without any window.
#include "CommandLine.h"

namespace brivel {

// True when the parsed line asks for a window-less mode: auto-rotate and landscape always run,
// convert only with an output path.
[[nodiscard]] bool IsWindowlessMode(const CommandLine& line);

// Runs the mode. The process exits with status 0 whatever happened; callers judge a conversion by
// the output file.
void RunWindowlessMode(CommandLine line);

}  // namespace brivel
