#pragma once
// Where the running program lives. The companions, modules and plug-ins are found beside it.
#include <string>

namespace brivel {

// The resolved path of the running executable (/proc/self/exe), so a link in <prefix>/bin still
// leads to the real program folder. Empty if it cannot be read.
[[nodiscard]] std::string ProgramPath();

// The folder of ProgramPath(), without a trailing separator.
[[nodiscard]] std::string ProgramFolder();

}  // namespace brivel
