/*
 * Turns a program's arguments into a start decision plus a list of paths, then answers the
 * decisions that need no further run. ParseCompanionLine reads the whole line before choosing;
 * AnswerCompanionLine prints what was chosen and returns an exit code, or -1 when the caller
 * should carry on.
 */
#include "CompanionCommandLine.h"

#include "ProgramInfo.h"

#include <cctype>
#include <cstdio>
#include <string_view>

namespace brivel {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Keeps an echoed switch on one line of the error message. The unsigned cast matters where char is
// signed: UTF-8 bytes would be negative there and turn into '?'.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return text;
}

}  // namespace

CompanionLine ParseCompanionLine(int argc, const char* const* argv) {
    CompanionLine line;
    bool switchesEnded = false;
    bool help = false, version = false;
    for (int i = 1; i < argc; ++i) {
        const std::string text = argv[i] ? argv[i] : "";
        // Empty or null arguments are dropped; after "--", "-x" is a path. A lone "-" before it
        // counts as an unknown switch.
        if (switchesEnded || text.empty() || text.front() != '-') {
            if (!text.empty()) line.paths.push_back(text);
        } else if (text == "--") {
            switchesEnded = true;
        } else if (EqualsIgnoringCase(text, "--help") || EqualsIgnoringCase(text, "-h")) {
            help = true;
        } else if (EqualsIgnoringCase(text, "--version")) {
            version = true;
        } else if (line.unknownSwitch.empty()) {
            line.unknownSwitch = text;
        }
    }
    // Precedence, not order, decides: "--bogus --help" gives Help.
    if (help)
        line.start = CompanionStart::Help;
    else if (version)
        line.start = CompanionStart::Version;
    else if (!line.unknownSwitch.empty())
        line.start = CompanionStart::UsageError;
    return line;
}

int AnswerCompanionLine(const CompanionLine& line, const char* program, const std::string& usage) {
    switch (line.start) {
        case CompanionStart::Help:
            (void)std::fputs(usage.c_str(), stdout);
            return 0;
        case CompanionStart::Version:
            (void)std::printf("%s %s\n", program, BrivelVersion());
            return 0;
        case CompanionStart::UsageError:
            (void)std::fprintf(stderr, "%s: unknown switch %s\n", program,
                               OneLine(line.unknownSwitch).c_str());
            (void)std::fputs(usage.c_str(), stderr);
            return 2;
        case CompanionStart::Run:
            break;
    }
    return -1;
}

}  // namespace brivel
