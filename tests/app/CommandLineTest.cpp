/*
 * Checks the way from a command line to a decision: text or argv is cut into tokens, the grammar
 * fills a CommandLine from them, and crop corners and the kind of start are then worked out from
 * that result. Most tests run a table of cases and print the input of a failing one. Quotes
 * survive the splitting, because the grammar still needs them to tell a path from a switch. The
 * last tests cover file timestamps and settings, where values are written to the file or the store
 * first and read back through the functions under test.
 */
#include "CommandLine.h"
#include "TestSupport.h"
#include "ViewerSettings.h"
#include "SettingsStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <climits>
#include <string>
#include <vector>

namespace brivel {
namespace {

// NextToken moves the cursor forward and returns false at the end of the text. The cursor points
// into text, which therefore has to stay alive and unchanged during the loop.
std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> tokens;
    const char* cursor = text.c_str();
    std::string token;
    while (NextToken(cursor, token)) tokens.push_back(token);
    return tokens;
}

// Only spaces separate tokens, and runs of them count as one. A quote has a meaning only as the
// first character of a token, where it makes spaces part of the token up to the next quote or the
// end of the text.
TEST(NextTokenTest, Table) {
    using V = std::vector<std::string>;
    struct Case {
        std::string line;
        V tokens;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"a b  c", {"a", "b", "c"}},
        {"a\tb", {"a\tb"}},  // tabs are ordinary characters
        {"\"my file.jpg\" out.png", {"\"my file.jpg\"", "out.png"}},
        {"\"unterminated path", {"\"unterminated path"}},
        {"\"a\"b", {"\"a\"", "b"}},  // the character after a closing quote starts a new token
        {"ab\"cd ef\"", {"ab\"cd", "ef\""}},  // a quote inside a plain token is ordinary
        {"\"\" x", {"\"\"", "x"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Tokens(c.line), c.tokens) << c.line;
}

// The opening quote decides: without one the text stays as it is, even if it ends in a quote. With
// one, a closing quote goes too if it is there, and inner quotes stay. A lone quote is removed
// once and leaves an empty text.
TEST(StripQuotesTest, Table) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {{"plain", "plain"},     {"\"quoted\"", "quoted"}, {"\"a\"b\"", "a\"b"},
                          {"\"open", "open"},     {"\"", ""},               {"", ""},
                          {"x\"y\"", "x\"y\""}};
    for (const auto& c : cases) EXPECT_EQ(StripQuotes(c.in), c.out) << c.in;
}

// Reads leading spaces, a sign and then digits up to the first other character, so "12abc" is 12
// and "0x10" is 0. No digits also give 0, which means a caller cannot tell a bad value from a
// zero. Values too large for an int stop at its limits instead of wrapping.
TEST(SwitchValueTest, Table) {
    struct Case {
        std::string text;
        int value;
    };
    const Case cases[] = {{"90", 90},     {"  -12", -12}, {"+7", 7},         {"12abc", 12}, {"abc", 0},
                          {"", 0},        {"-", 0},       {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
                          {"0x10", 0}};
    for (const auto& c : cases) EXPECT_EQ(SwitchValue(c.text), c.value) << c.text;
}

TEST(CommandGrammarTest, ConvertWithCropDerivesInclusiveCorners) {
    CommandLine line = ParseCommandText(
        "-convert \"C:/in dir/photo.jpg\" \"a.webp\" -quality 90 -x1 10 -y1 20 -w 100 -h 50");
    EXPECT_EQ(line.mode, RunMode::Convert);
    EXPECT_EQ(line.inputPath, "C:/in dir/photo.jpg");
    EXPECT_EQ(line.outputPath, "a.webp");
    EXPECT_EQ(line.quality, 90);
    // A separate step after parsing. The right and bottom corners belong to the crop, hence the
    // minus one: 10 + 100 - 1 = 109 and 20 + 50 - 1 = 69.
    DeriveCropCorners(line);
    EXPECT_EQ(line.x1, 10);
    EXPECT_EQ(line.y1, 20);
    EXPECT_EQ(line.x2, 109);
    EXPECT_EQ(line.y2, 69);
}

TEST(CommandGrammarTest, ExplicitCornersAreNotReplacedByWidth) {
    CommandLine line = ParseCommandText("-convert a b -x1 5 -x2 7 -w 100 -h 0");
    DeriveCropCorners(line);
    // From the width it would be 5 + 100 - 1 = 104, but a corner that was given wins.
    EXPECT_EQ(line.x2, 7);
    EXPECT_EQ(line.y2, 0);  // h = 0 derives nothing
}

TEST(CommandGrammarTest, CornersBeyondThirtyTwoBits) {
    CommandLine line = ParseCommandText("-convert a b -x1 2147483647 -w 2 -y1 -2147483648 -h -1");
    DeriveCropCorners(line);
    // 2147483647 + 2 - 1 is one more than an int can hold, so the sum has to be made in 64 bits
    // and the corners stored that wide.
    EXPECT_EQ(line.x2, 2147483648LL);  // not a wrapped negative corner
    EXPECT_EQ(line.y2, 0);             // h <= 0 derives nothing
    // The whole object is replaced, so the corners derived above do not count as given ones here.
    // The largest possible sum is 2147483647 + 2147483647 - 1 = 4294967293.
    line = ParseCommandText("-convert a b -x1 2147483647 -y1 2147483647 -w 2147483647 -h 2147483647");
    DeriveCropCorners(line);
    EXPECT_EQ(line.x2, 4294967293LL);
    EXPECT_EQ(line.y2, 4294967293LL);
}

// The first path becomes the input and the next one the output; each further path replaces the
// output. Switches and paths may come in any order, since a switch takes only its own value and
// leaves the path positions alone.
TEST(CommandGrammarTest, Table) {
    struct Case {
        std::string text;
        RunMode mode;
        std::string input, output;
        int lossless, overwrite, quality;
    };
    // In "-unknown -x3 5 a" the 5 is not swallowed as a value, so it becomes the input and pushes
    // "a" to the output. After "--" even names starting with a dash are paths.
    const Case cases[] = {
        {"-convert a.jpg", RunMode::Convert, "a.jpg", "", 0, 0, 0},
        {"-convert a.jpg b.png c.webp", RunMode::Convert, "a.jpg", "c.webp", 0, 0, 0},  // last path wins
        {"-landscape -autorotate a.jpg", RunMode::AutoRotate, "a.jpg", "", 0, 0, 0},    // last mode wins
        {"-CONVERT -LossLess -OVERWRITE x y", RunMode::Convert, "x", "y", 1, 1, 0},     // any case
        {"-quality abc a b", RunMode::None, "a", "b", 0, 0, 0},       // no digits: 0, token consumed
        {"a b -quality", RunMode::None, "a", "b", 0, 0, 0},           // no value left: unchanged
        {"-unknown -x3 5 a", RunMode::None, "5", "a", 0, 0, 0},       // unknown switches take no value
        {"\"-convert\" b", RunMode::None, "-convert", "b", 0, 0, 0},  // a quoted switch is a path
        {"/convert a b", RunMode::None, "/convert", "b", 0, 0, 0},    // "/" starts paths here
        {"-convert -- -a.jpg -b.webp", RunMode::Convert, "-a.jpg", "-b.webp", 0, 0, 0},
        {"-quality -5 a", RunMode::None, "a", "", 0, 0, -5},          // the value token may look like a switch
    };
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandText(c.text);
        EXPECT_EQ(line.mode, c.mode) << c.text;
        EXPECT_EQ(line.inputPath, c.input) << c.text;
        EXPECT_EQ(line.outputPath, c.output) << c.text;
        EXPECT_EQ(line.lossless, c.lossless) << c.text;
        EXPECT_EQ(line.overwrite, c.overwrite) << c.text;
        EXPECT_EQ(line.quality, c.quality) << c.text;
    }
}

// Unknown switches are kept, as written, for the program to refuse; what looks like a switch but is
// a value, a drawlines number, a quoted token or anything after "--" is not one.
TEST(CommandGrammarTest, UnknownSwitchesAreCollected) {
    using V = std::vector<std::string>;
    struct Case {
        std::string text;
        V unknown;
    };
    // A lone "-" counts as an unknown switch and not as a path. The -5 and -3 of the second case
    // belong to the switches before them, and -bogus after -drawlines is read as a number.
    const Case cases[] = {
        {"-unknown -x3 5 a", {"-unknown", "-x3"}},
        {"-convert a b -quality -5 -w -3", {}},
        {"a.jpg -drawlines 1 -2 -bogus", {}},
        {"\"-bogus\" -- -also", {}},
        {"- a", {"-"}},
        {"-Help a", {"-Help"}},      // one dash: not the help switch
        {"-convert a b -h 20", {}},  // "-h" with company is the crop height
    };
    for (const auto& c : cases) EXPECT_EQ(ParseCommandText(c.text).unknownSwitches, c.unknown) << c.text;
}

// The cases fix an order of precedence: help comes before version, and version before a usage
// error. An unknown switch stops both the window and a conversion. Of the file modes, only
// -convert without an output falls back to the viewer; -thumbnail without one is an error.
TEST(CommandGrammarTest, StartDecisions) {
    struct Case {
        std::string text;
        StartKind start;
    };
    const Case cases[] = {
        {"", StartKind::Viewer},
        {"a.jpg", StartKind::Viewer},
        {"-convert a.jpg", StartKind::Viewer},  // no output: the window opens the input
        {"-convert a.jpg b.png", StartKind::Windowless},
        {"-autorotate", StartKind::Windowless},  // runs, and reports that no file was named
        {"-landscape a.jpg", StartKind::Windowless},
        {"--help", StartKind::Help},
        {"--HELP", StartKind::Help},
        {"-h", StartKind::Help},
        {"-H", StartKind::Help},
        {"-convert a b -h 5", StartKind::Windowless},
        {"-convert a b --help -bogus", StartKind::Help},  // help wins over everything
        {"--version", StartKind::Version},
        {"--version -bogus", StartKind::Version},
        {"-bogus", StartKind::UsageError},
        {"a.jpg -bogus", StartKind::UsageError},
        {"-convert a b -bogus", StartKind::UsageError},  // never a half-understood conversion
        {"-- --help", StartKind::Viewer},                // a file named "--help"
        {"-thumbnail 256 a.jpg b.png", StartKind::Windowless},
        {"-THUMBNAIL 1 a b", StartKind::Windowless},
        {"-thumbnail 256 a.jpg", StartKind::UsageError},  // no output
        {"-thumbnail 0 a b", StartKind::UsageError},
        {"-thumbnail x a b", StartKind::UsageError},  // not a number: 0
        {"-thumbnail -5 a b", StartKind::UsageError},
    };
    for (const auto& c : cases) EXPECT_EQ(DecideStart(ParseCommandText(c.text)), c.start) << c.text;

    // The size belongs to the switch and does not count as a path, so the quoted name is the
    // input, with its quotes removed.
    const CommandLine thumbnail = ParseCommandText("-thumbnail 128 \"in put.jpg\" out.png");
    EXPECT_EQ(thumbnail.mode, RunMode::Thumbnail);
    EXPECT_EQ(thumbnail.thumbnailSize, 128);
    EXPECT_EQ(thumbnail.inputPath, "in put.jpg");
    EXPECT_EQ(thumbnail.outputPath, "out.png");
}

TEST(CommandGrammarTest, UsageNamesEveryMode) {
    const std::string usage = ViewerUsage();
    // "-w N -h N" is looked for as a whole, because a bare "-h" would already be found inside
    // "--help".
    for (const char* mode : {"-convert", "-quality", "-lossless", "-overwrite", "-x1", "-w N -h N",
                             "-autorotate", "-landscape", "-drawlines", "-thumbnail", "--help", "--version"})
        EXPECT_NE(usage.find(mode), std::string::npos) << mode;
    EXPECT_EQ(usage.back(), '\n');
}

// Everything after -drawlines is read by the number rules, where unreadable text is 0. A path or
// mode switch behind it is therefore lost as such: "1 x -convert b.png" gives 1, 0, 0, 0 and
// leaves the mode at None. The count is not rounded to whole lines; three numbers stay three.
TEST(CommandGrammarTest, DrawLinesConsumeTheRest) {
    struct Case {
        std::string text;
        std::vector<int> numbers;
        std::string input;
    };
    const Case cases[] = {
        {"a.jpg -drawlines 10 10 100 10 100 100", {10, 10, 100, 10, 100, 100}, "a.jpg"},
        {"a.jpg -drawlines 1 2 3", {1, 2, 3}, "a.jpg"},
        {"a.jpg -drawlines 1 x -convert b.png", {1, 0, 0, 0}, "a.jpg"},  // even switches are numbers
        {"-drawlines 5 6 a.jpg", {5, 6, 0}, ""},  // the path must come first
        {"a.jpg -drawlines", {}, "a.jpg"},
    };
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandText(c.text);
        EXPECT_TRUE(line.hasDrawLines) << c.text;
        EXPECT_EQ(line.drawLines, c.numbers) << c.text;
        EXPECT_EQ(line.inputPath, c.input) << c.text;
        EXPECT_EQ(line.mode, RunMode::None) << c.text;
    }
    // The flag is needed beside the list, since -drawlines without numbers leaves the list empty
    // as well.
    EXPECT_FALSE(ParseCommandText("a.jpg").hasDrawLines);
}

// The shell has already split argv, so an element with a space must stay one token and not go
// through the text splitter again. The first element, the program name, is skipped.
TEST(CommandGrammarTest, ArgvElementsAreWholeTokens) {
    const char* argv[] = {"Brivel", "-convert", "/tmp/my photo.jpg", "-quality", "70", "/tmp/out dir/x.webp", "--",
                          "-odd name.png"};
    // The count has to match the array, which holds 8 elements including the program name.
    const CommandLine line = ParseCommandTokens(TokensFromArgv(8, argv));
    EXPECT_EQ(line.mode, RunMode::Convert);
    EXPECT_EQ(line.inputPath, "/tmp/my photo.jpg");
    // This is the third path on the line, so it replaces "/tmp/out dir/x.webp" as the output.
    EXPECT_EQ(line.outputPath, "-odd name.png");
    EXPECT_EQ(line.quality, 70);

    // An element holding a space is a path even if it starts with "-".
    const char* spaced[] = {"Brivel", "-convert x", "in.jpg"};
    const CommandLine second = ParseCommandTokens(TokensFromArgv(3, spaced));
    EXPECT_EQ(second.mode, RunMode::None);
    EXPECT_EQ(second.inputPath, "-convert x");
}

// Sets the access time and the modification time alike. A failed utime ends only this helper,
// while the calling test goes on and is reported as failed.
void SetModificationTime(const std::string& path, time_t seconds) {
    utimbuf times{seconds, seconds};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

TEST(TimestampTest, RefusesTimesUpToTheFirstOfJanuary1970) {
    test::TempDir dir;
    const std::string file = dir.File("x.jpg");
    test::WriteFile(file, "data");
    struct Case {
        time_t seconds;
        bool invalid;
    };
    // The limit is one full day after the epoch: 86399, the last second of 1 January 1970 in UTC,
    // is still refused and 86400 is accepted. Negative values are times before 1970.
    const Case cases[] = {{-86400 * 365, true}, {0, true}, {86399, true}, {86400, false}, {1700000000, false}};
    for (const auto& c : cases) {
        SetModificationTime(file, c.seconds);
        EXPECT_EQ(IsTimestampInvalid(file), c.invalid) << c.seconds;
    }
    // A file that cannot be found is not reported as having an invalid time; its absence is left
    // for others to notice.
    EXPECT_FALSE(IsTimestampInvalid(dir.File("missing.jpg")));
}

// The factors are stored as thousandths, so 970 means 0.97. A value out of range is not pulled to
// the nearest limit but replaced by the default, 0.97 for the width and 0.9 for the height: 50
// gives these and not 0.1, while 100 and 10000 are accepted.
TEST(ViewerSettingsTest, FitFactorsFallBackOutsideTheirRange) {
    struct Case {
        int thousandths;
        double width, height;
    };
    const Case cases[] = {{970, 0.97, 0.97}, {50, 0.97, 0.9}, {10001, 0.97, 0.9},
                          {100, 0.1, 0.1},   {10000, 10.0, 10.0}, {0, 0.97, 0.9}, {-500, 0.97, 0.9}};
    test::PrivateSettings settings;
    // The same number goes to both settings. As the defaults differ, a height of 0.97 shows that
    // the stored 970 was used.
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteSettingInt("FitWidthFactor", c.thousandths));
        ASSERT_TRUE(WriteSettingInt("FitHeightFactor", c.thousandths));
        EXPECT_DOUBLE_EQ(FitWidthFactor(), c.width) << c.thousandths;
        EXPECT_DOUBLE_EQ(FitHeightFactor(), c.height) << c.thousandths;
    }
}

TEST(ViewerSettingsTest, StartValuesFromAnEmptyStoreAndCapitalisedTrue) {
    test::PrivateSettings settings;
    // Read before anything is written, so these are the defaults.
    StartSettings start = ReadStartSettings();
    EXPECT_FALSE(start.toolbarVisible);
    EXPECT_TRUE(start.statusVisible);
    EXPECT_TRUE(start.useJoystick);
    EXPECT_TRUE(start.useGestures);
    EXPECT_TRUE(start.progressEnabled);
    EXPECT_FALSE(start.numericSortEnabled);

    ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "ToolbarVisible", "TRUE"));
    // The two "Disable" settings are stored the other way round from the fields they fill: "false"
    // here switches numeric sorting on. With nothing stored, sorting is off while progress is on.
    ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "DisableNumericSort", "false"));
    ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "DisableProgress", "True"));
    // The struct holds the values from the time of reading, so it has to be read again to see what
    // was written.
    start = ReadStartSettings();
    EXPECT_TRUE(start.toolbarVisible);
    EXPECT_TRUE(start.numericSortEnabled);
    EXPECT_FALSE(start.progressEnabled);
    // Asked on its own, the progress setting gives the same answer as the field in the struct.
    EXPECT_FALSE(IsProgressLineEnabled());
}

}  // namespace
}  // namespace brivel
