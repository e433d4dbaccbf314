#pragma once
// The modes that do one job on one file without any window.
#include <string>

#include "CommandLine.h"

namespace brivel {

// True when the parsed line asks for a window-less mode (DecideStart): auto-rotate and landscape
// always run, convert only with an output path, thumbnail with a size and an output path; a line
// that asks for help or the version, or holds unknown switches, runs none.
[[nodiscard]] bool IsWindowlessMode(const CommandLine& line);

// What the job did. The process exits with 0 when it succeeded and with 1 otherwise, after writing
// `reason` as one line on standard error: a caller that looks only at the exit status (the batch
// converter, a script) is never told that a failure succeeded.
struct WindowlessOutcome {
    bool succeeded = false;
    std::string reason;  // empty on success
};

// Runs the mode. Succeeding means doing what was asked: a conversion wrote its output; an automatic
// rotation turned the file, or found nothing to turn in a readable JPEG; a landscape turn rotated a
// portrait JPEG, or found one that is not taller than wide; a thumbnail was written.
[[nodiscard]] WindowlessOutcome RunWindowlessMode(CommandLine line);

}  // namespace brivel
