// The companions' command line: help and version answered, unknown switches refused, "--" before a
// file whose name starts with "-".
#include "CompanionCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel {
namespace {

// Checks ParseCompanionLine against a table: the words of a row go through Parse, which puts a
// program name in front as main() would receive it, and the returned start, paths and unknown
// switch are compared with the row. The argv pointers point into the strings of the arguments
// vector, so it must stay unchanged until the call returns.
CompanionLine Parse(std::vector<std::string> arguments) {
    std::vector<const char*> argv{"BrivelConvert"};
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    return ParseCompanionLine(static_cast<int>(argv.size()), argv.data());
}

TEST(CompanionCommandLineTest, Table) {
    using V = std::vector<std::string>;
    struct Case {
        V arguments;
        CompanionStart start;
        V paths;
        std::string unknown;
    };
    // An unknown switch is reported even when the start is not UsageError: "-x", "--version"
    // answers the version and still names "-x".
    const Case cases[] = {
        {{}, CompanionStart::Run, {}, ""},
        {{"/photos/a.jpg"}, CompanionStart::Run, {"/photos/a.jpg"}, ""},
        {{"--help"}, CompanionStart::Help, {}, ""},
        {{"-H"}, CompanionStart::Help, {}, ""},
        {{"--Version"}, CompanionStart::Version, {}, ""},
        {{"--version", "--help"}, CompanionStart::Help, {}, ""},  // help wins
        {{"-x", "--version"}, CompanionStart::Version, {}, "-x"},
        {{"a.jpg", "-zoom", "-y"}, CompanionStart::UsageError, {"a.jpg"}, "-zoom"},  // the first is named
        {{"-"}, CompanionStart::UsageError, {}, "-"},
        {{"--", "-odd.jpg", "--help"}, CompanionStart::Run, {"-odd.jpg", "--help"}, ""},
        {{"", "b.jpg"}, CompanionStart::Run, {"b.jpg"}, ""},
    };
    for (const auto& c : cases) {
        const CompanionLine line = Parse(c.arguments);
        // front() on an empty vector is undefined, and the first row has no arguments.
        const std::string label = c.arguments.empty() ? "(none)" : c.arguments.front();
        EXPECT_EQ(line.start, c.start) << label;
        EXPECT_EQ(line.paths, c.paths) << label;
        EXPECT_EQ(line.unknownSwitch, c.unknown) << label;
    }
}

}  // namespace
}  // namespace brivel
