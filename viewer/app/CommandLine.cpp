/*
 * Turns a command line into a CommandLine record and decides from it how the program starts.
 * Arguments come either from argv through TokensFromArgv or as one string that ParseCommandText
 * splits with NextToken, and both ways meet in ParseCommandTokens. DecideStart then reads the
 * finished record. Crop corners given as width and height are not resolved while parsing, so
 * DeriveCropCorners has to run before x2 and y2 are used. The remaining functions supply the usage
 * text, a check of a file's time and one list shared by the whole program.
 */
#include "CommandLine.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <ctime>
#include <string_view>

namespace brivel {
namespace {

// clang-format off
enum class Switch {
    AutoRotate, Landscape, Convert, Thumbnail, Lossless, Overwrite, Quality, X1, Y1, X2, Y2, W, H, DrawLines,
    Help, Version,
};
// clang-format on

struct SwitchRow {
    // The lookup cuts off a single dash, which is why "--help" is listed as "-help".
    const char* name;  // without its "-"
    Switch which;
};

// clang-format off
constexpr SwitchRow kSwitches[] = {
    {"autorotate", Switch::AutoRotate}, {"landscape", Switch::Landscape}, {"convert", Switch::Convert},
    {"lossless", Switch::Lossless},     {"overwrite", Switch::Overwrite}, {"quality", Switch::Quality},
    {"x1", Switch::X1}, {"y1", Switch::Y1}, {"x2", Switch::X2}, {"y2", Switch::Y2},
    {"w", Switch::W},   {"h", Switch::H},   {"drawlines", Switch::DrawLines},
    {"thumbnail", Switch::Thumbnail},   {"-help", Switch::Help},          {"-version", Switch::Version},
};
// clang-format on

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter because tolower is undefined for negative values, which plain char can hold
    // for bytes above 127.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Needs the whole name, so abbreviations are not found. The result points into the constant table
// and stays valid; null means an unknown switch.
const SwitchRow* FindSwitch(std::string_view name) {
    for (const auto& row : kSwitches)
        if (EqualsIgnoringCase(name, row.name)) return &row;
    return nullptr;
}

// Stores the value of a value switch in its field.
void SetValue(CommandLine& line, Switch which, int value) {
    switch (which) {
        case Switch::Quality: line.quality = value; break;
        case Switch::X1: line.x1 = value; break;
        case Switch::Y1: line.y1 = value; break;
        case Switch::X2: line.x2 = value; break;
        case Switch::Y2: line.y2 = value; break;
        case Switch::W: line.w = value; break;
        case Switch::H: line.h = value; break;
        case Switch::Thumbnail: line.thumbnailSize = value; break;
        default: break;
    }
}

// The first path is the input and each later one replaces the output, so "a b c" keeps a and c.
void AddPath(CommandLine& line, const std::string& path, bool& haveInput) {
    if (!haveInput) {
        line.inputPath = path;
        haveInput = true;
    } else {
        line.outputPath = path;
    }
}

}  // namespace

// Cuts the next token off the text and moves the cursor past it; false means that the text is used
// up. Quotes stay in the token so that the caller can tell a quoted one. They count just at its
// start: a"b c" splits at the space.
bool NextToken(const char*& cursor, std::string& token) {
    token.clear();
    while (*cursor == ' ') ++cursor;
    if (*cursor == '"') {
        // The closing quote ends the token even without a space after it, and an unclosed one runs
        // to the end of the text.
        const char* end = cursor + 1;
        while (*end && *end != '"') ++end;
        if (*end == '"') ++end;  // the closing quote belongs to the token
        token.assign(cursor, end);
        cursor = end;
    } else {
        const char* end = cursor;
        while (*end && *end != ' ') ++end;
        token.assign(cursor, end);
        cursor = end;
    }
    return !token.empty();
}

std::string StripQuotes(const std::string& text) {
    if (text.empty() || text.front() != '"') return text;
    const std::string inner = text.substr(1);
    // Cuts at the last quote and drops what follows it. A token whose quote was never closed loses
    // just the opening one.
    const auto last = inner.rfind('"');
    return last == std::string::npos ? inner : inner.substr(0, last);
}

// Reads leading digits and ignores the rest, with no error: "12px" gives 12, and "abc" or a lone
// "-" gives 0.
int SwitchValue(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping after each digit keeps the next multiplication from overflowing. The cap is one
        // above INT_MAX so that "-2147483648" still comes out exact; a positive value is cut to
        // INT_MAX below.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

CommandLine ParseCommandTokens(const std::vector<CommandToken>& tokens) {
    CommandLine line;
    bool haveInput = false;
    bool switchesEnded = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const CommandToken& token = tokens[i];
        if (token.text.empty()) break;  // an empty token ends the parse
        // A quoted token is a path even with a leading dash. The same goes for everything after
        // "--", including a second "--".
        const bool isSwitch = !switchesEnded && !token.quoted && token.text.front() == '-';
        if (!isSwitch) {
            AddPath(line, token.text, haveInput);
            continue;
        }
        if (token.text == "--") {
            switchesEnded = true;
            continue;
        }
        // "-h" is the crop height, except as the whole command line, where it asks for help.
        if (tokens.size() == 1 && EqualsIgnoringCase(token.text, "-h")) {
            line.help = true;
            continue;
        }
        const SwitchRow* row = FindSwitch(std::string_view(token.text).substr(1));
        if (!row) {
            // Parsing goes on after an unknown switch, so that a later "--help" still counts. A
            // lone "-" ends up here too, as its name is empty.
            line.unknownSwitches.push_back(token.text);
            continue;
        }
        switch (row->which) {
            // The modes share one field, so the last mode switch on the line wins.
            case Switch::AutoRotate: line.mode = RunMode::AutoRotate; break;
            case Switch::Landscape: line.mode = RunMode::Landscape; break;
            case Switch::Convert: line.mode = RunMode::Convert; break;
            case Switch::Lossless: line.lossless = 1; break;
            case Switch::Overwrite: line.overwrite = 1; break;
            case Switch::Help: line.help = true; break;
            case Switch::Version: line.version = true; break;
            case Switch::Thumbnail:
                // A mode switch with a value: the longest side of the thumbnail.
                line.mode = RunMode::Thumbnail;
                // The next token is consumed even if it is no number. "-thumbnail in.png out.png"
                // reads size 0 from in.png and takes out.png as the input, which DecideStart
                // rejects for lack of an output.
                if (i + 1 < tokens.size() && !tokens[i + 1].text.empty())
                    SetValue(line, row->which, SwitchValue(tokens[++i].text));
                break;
            case Switch::DrawLines:
                // Every remaining token is a number of the list, whatever it looks like.
                line.hasDrawLines = true;
                // Negative coordinates would otherwise look like switches. As nothing after the
                // list is parsed, the image path has to come before "-drawlines".
                for (++i; i < tokens.size() && !tokens[i].text.empty(); ++i)
                    line.drawLines.push_back(SwitchValue(tokens[i].text));
                return line;
            default:
                // A value switch takes the next token, whatever it is; without one the value stays.
                if (i + 1 < tokens.size() && !tokens[i + 1].text.empty())
                    SetValue(line, row->which, SwitchValue(tokens[++i].text));
                break;
        }
    }
    return line;
}

CommandLine ParseCommandText(const std::string& text) {
    std::vector<CommandToken> tokens;
    const char* cursor = text.c_str();
    std::string token;
    while (NextToken(cursor, token)) tokens.push_back({token, token.front() == '"'});
    CommandLine line = ParseCommandTokens(tokens);
    // Needed just for this form, where NextToken leaves the quotes in place. Paths from argv are
    // kept as they arrive.
    line.inputPath = StripQuotes(line.inputPath);
    line.outputPath = StripQuotes(line.outputPath);
    return line;
}

std::vector<CommandToken> TokensFromArgv(int argc, const char* const* argv) {
    std::vector<CommandToken> tokens;
    for (int i = 1; i < argc; ++i) {
        const std::string text = argv[i] ? argv[i] : "";
        if (text.empty()) break;  // as in the single-text form, an empty token ends the line
        // The shell has already removed any quotes, so a space inside an argument stands in for
        // them: "-my photo.jpg" is a path, while "-photo.jpg" is a switch unless "--" comes first.
        tokens.push_back({text, text.find(' ') != std::string::npos});
    }
    return tokens;
}

// The order is the precedence: help and version win even over unknown switches, and those win over
// any mode.
StartKind DecideStart(const CommandLine& line) {
    if (line.help) return StartKind::Help;
    if (line.version) return StartKind::Version;
    if (!line.unknownSwitches.empty()) return StartKind::UsageError;
    switch (line.mode) {
        case RunMode::AutoRotate:
        case RunMode::Landscape:
            return StartKind::Windowless;
        case RunMode::Convert:
            // Without an output, "-convert" opens the input in the window.
            return line.outputPath.empty() ? StartKind::Viewer : StartKind::Windowless;
        case RunMode::Thumbnail:
            return line.outputPath.empty() || line.thumbnailSize < 1 ? StartKind::UsageError
                                                                     : StartKind::Windowless;
        case RunMode::None:
            break;
    }
    return StartKind::Viewer;
}

// Nothing ties this text to kSwitches, so a new switch has to be added here by hand.
std::string ViewerUsage() {
    return "Usage:\n"
           "  Brivel [IMAGE]                     view IMAGE and the other images of its folder\n"
           "  Brivel IMAGE -drawlines X1 Y1 X2 Y2 [X3 Y3 ...]\n"
           "                                     view IMAGE with a polyline drawn into it\n"
           "  Brivel -convert INPUT OUTPUT [-quality N] [-lossless] [-overwrite]\n"
           "         [-x1 N -y1 N (-x2 N -y2 N | -w N -h N)]\n"
           "                                     write INPUT in the format of OUTPUT's extension\n"
           "                                     (WebP without one), cropped to the rectangle\n"
           "  Brivel -autorotate JPEG            turn JPEG upright from its EXIF orientation, losslessly\n"
           "  Brivel -landscape JPEG             turn a portrait JPEG on its side, losslessly\n"
           "  Brivel -thumbnail SIZE INPUT OUTPUT\n"
           "                                     write a PNG of INPUT whose longer side is at most SIZE\n"
           "  Brivel --help | -h                 show this text\n"
           "  Brivel --version                   show the version\n"
           "\n"
           "Switches ignore case; \"--\" ends them (every later argument is a path). The window-less\n"
           "modes exit with 0 when the job was done and 1, with one line on standard error, when not;\n"
           "a command line they cannot read exits with 2.\n";
}

// The corners are inclusive: x1 = 10 with w = 100 gives x2 = 109. A corner of 0 counts as not
// given, and any other value takes precedence over the width or height.
void DeriveCropCorners(CommandLine& line) {
    if (line.x2 == 0 && line.w > 0) line.x2 = line.x1 + line.w - 1;
    if (line.y2 == 0 && line.h > 0) line.y2 = line.y1 + line.h - 1;
}

bool IsTimestampInvalid(const std::string& path) {
    struct stat status {};
    // A file whose status cannot be read is not reported as invalid, so a missing file has to be
    // noticed elsewhere.
    if (stat(path.c_str(), &status) != 0) return false;
    // 2 January 1970 00:00 UTC: anything earlier is refused.
    constexpr time_t kFirstValidSecond = 24 * 60 * 60;
    return status.st_mtim.tv_sec < kFirstValidSecond;
}

// Hands out the same list on every call, created on the first one. Changes made through the
// reference last until the program ends.
PtrVector& DrawLinesList() {
    static PtrVector list;
    return list;
}

}  // namespace brivel
