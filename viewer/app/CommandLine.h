#pragma once
// The viewer's command line: the file to open, or one of the window-less modes with its switches.
// This grammar is also what the batch converter writes, so both sides read it from here.
#include <cstdint>
#include <string>
#include <vector>

#include "PtrVector.h"

namespace brivel {

enum class RunMode { None, AutoRotate, Landscape, Convert, Thumbnail };

struct CommandLine {
    std::string inputPath;   // the first path token
    std::string outputPath;  // the last of the later path tokens
    RunMode mode = RunMode::None;  // the last mode switch wins
    int lossless = 0;
    int overwrite = 0;
    int quality = 0;
    // The crop rectangle, corners inclusive; w and h give x2/y2 when those are 0 (see DeriveCropCorners).
    // Each value fits 32 bits, but x1 + w - 1 may not: the corners are kept in 64 bits.
    std::int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, w = 0, h = 0;
    // "-drawlines" numbers; absent until the switch is seen.
    bool hasDrawLines = false;
    std::vector<int> drawLines;
    int thumbnailSize = 0;  // the value of "-thumbnail"
    bool help = false;      // "--help", or "-h" as the only token
    bool version = false;   // "--version"
    // Switches that are not in the grammar, as written. The single-text form ignores them; the
    // programs refuse a command line that has any.
    std::vector<std::string> unknownSwitches;
};

// What a start with this command line does.
enum class StartKind {
    Viewer,      // the window, on the input path if there is one
    Windowless,  // one job on one file (see IsWindowlessMode)
    Help,        // the usage on standard output, status 0
    Version,     // the version on standard output, status 0
    UsageError,  // unknown switches or an incomplete thumbnail job: the usage on standard error, status 2
};
[[nodiscard]] StartKind DecideStart(const CommandLine& line);

// The viewer's usage: every mode with its switches, one per line, ending with a line break.
[[nodiscard]] std::string ViewerUsage();

// One token of the command line in its single-text form. Tokens are separated by spaces only (tabs
// are ordinary characters); a token starting with a double quote runs to the next double quote and
// keeps both, or to the end when none follows. Copies the token into `token`, moves `cursor` past it
// and returns false when the token is empty (the end of the line).
bool NextToken(const char*& cursor, std::string& token);

// Cuts a leading double quote and everything from the last double quote on; text without a leading
// quote is returned as it is.
[[nodiscard]] std::string StripQuotes(const std::string& text);

// A token of the command line with how it arrived: tokens of the single-text form keep their quotes
// (a quoted token is always a path); an argv element is one token whose quotes the shell removed.
struct CommandToken {
    std::string text;
    bool quoted = false;  // known to be a path even if it starts with "-"
};

// Reads the tokens by the grammar table. "--" ends the switches: every later token is a path.
[[nodiscard]] CommandLine ParseCommandTokens(const std::vector<CommandToken>& tokens);

// Splits a single-text command line with NextToken and parses it.
[[nodiscard]] CommandLine ParseCommandText(const std::string& text);

// The tokens of argv[1..]: each element is one token; one that holds a space is a path, as a quoted
// token is in the single-text form.
[[nodiscard]] std::vector<CommandToken> TokensFromArgv(int argc, const char* const* argv);

// A switch value as the grammar converts it: leading blanks, optional sign, digits, stopping at the
// first other character; no digits give 0. Values beyond 32 bits saturate.
[[nodiscard]] int SwitchValue(const std::string& text);

// x2 := x1 + w - 1 when x2 is 0 and w > 0, and the same for y2 with h (in 64 bits, so
// "-x1 2147483647 -w 2" gives 2147483648, not a negative corner).
void DeriveCropCorners(CommandLine& line);

// True when the file's modification time is on or before 1 January 1970 UTC (any time that day). A
// file that cannot be examined counts as valid.
[[nodiscard]] bool IsTimestampInvalid(const std::string& path);

// The drawn-lines list of the command line: consumed and freed by the first image load.
PtrVector& DrawLinesList();

}  // namespace brivel
