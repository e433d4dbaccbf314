#pragma once
// The command line of the two companions, which take at most a file: "--help" (or "-h") and
// "--version" are answered, any other switch is refused, "--" ends the switches. Switches ignore
// case, as the viewer's do.
#include <string>
#include <vector>

namespace brivel {

enum class CompanionStart {
    Run,         // show the window
    Help,        // the usage on standard output, status 0
    Version,     // the version on standard output, status 0
    UsageError,  // an unknown switch: the usage on standard error, status 2
};

struct CompanionLine {
    CompanionStart start = CompanionStart::Run;
    std::vector<std::string> paths;  // every argument that is not a switch, in order
    std::string unknownSwitch;       // the first one, for UsageError
};

[[nodiscard]] CompanionLine ParseCompanionLine(int argc, const char* const* argv);

// Prints what `line` asks for (the usage, the version or the refusal, each naming `program`) and
// returns the exit status, or -1 when the program should run.
int AnswerCompanionLine(const CompanionLine& line, const char* program, const std::string& usage);

}  // namespace brivel
