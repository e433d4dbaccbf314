#pragma once
// What the three programs say about themselves: the version set once in the build, and the README
// that ships with them (the About box opens it).
#include <string>

namespace brivel {

// The project's version, "1.2.3".
[[nodiscard]] const char* BrivelVersion();

// The README that belongs to the program in `programFolder`: the installed one
// (<prefix>/share/doc/brivel/README.md, reached from <prefix>/lib/brivel), else the copy the build
// puts beside the programs. Empty when neither exists.
[[nodiscard]] std::string ReadmePath(const std::string& programFolder);

}  // namespace brivel
