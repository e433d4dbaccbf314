// The batch converter's rules, case by case.
#include "ConvertRules.h"

#include <gtest/gtest.h>

#include <climits>

namespace brivel::convert {
namespace {

// The extension keeps the case it has in the path, without its dot. Only the last dot of the file
// name counts, and the output replaces what follows it: "a.b.png" becomes "a.b.webp", ".hidden"
// becomes ".webp", and "trailing." gets no second dot.
TEST(ConvertRules, NamesAndFolders) {
    struct Case {
        std::string path, extension, folder, output;  // output for the target "webp"
    };
    const Case cases[] = {
        {"/p/a.JPG", "JPG", "/p", "/p/a.webp"},
        {"/p/a.b.png", "png", "/p", "/p/a.b.webp"},
        {"/my.photos/out", "", "/my.photos", "/my.photos/out.webp"},  // a dot in a folder is no extension
        {"/p/noext", "", "/p", "/p/noext.webp"},
        {"/x.jpg", "jpg", "/", "/x.webp"},  // the root keeps its "/"
        {"x.jpg", "jpg", "", "x.webp"},
        {"/p/.hidden", "hidden", "/p", "/p/.webp"},
        {"/p/trailing.", "", "/p", "/p/trailing.webp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(FolderPart(c.path), c.folder) << c.path;
        EXPECT_EQ(OutputPathFor(c.path, "webp"), c.output) << c.path;
    }
    // JoinPath adds a separator only when the folder does not already end in one, so the root "/"
    // gives "/a.jpg" rather than "//a.jpg".
    EXPECT_EQ(JoinPath("/p", "a.jpg"), "/p/a.jpg");
    EXPECT_EQ(JoinPath("/p/", "a.jpg"), "/p/a.jpg");
    EXPECT_EQ(JoinPath("/", "a.jpg"), "/a.jpg");
}

// The filter is compared with the last extension, ignoring case, so "png" takes "a.PNG" but not
// "a.png.bak". An empty filter takes just the names without an extension; it does not mean every
// file. A format outside the "images" group, such as tga, can still be asked for by its own
// extension.
TEST(ConvertRules, Filter) {
    struct Case {
        std::string filter, name;
        bool matches;
    };
    const Case cases[] = {
        {"images", "a.JPG", true},   {"images", "b.jpeg", true}, {"images", "c.webp", true},
        {"images", "d.bgra", true},  {"images", "e.tiff", true}, {"images", "f.jp2", true},
        {"images", "g.qoi", true},   {"images", "h.ico", false}, {"images", "i.tga", false},
        {"images", "j.svg", false},  {"images", "noext", false}, {"Images", "a.jpg", false},  // "images" exactly
        {"Images", "a.images", true},                                                          // else an extension
        {"PNG", "a.png", true},      {"png", "a.PNG", true},     {"png", "a.png.bak", false},
        {"", "README", true},        {"", "a.txt", false},       {"tga", "x.tga", true},
    };
    for (const Case& c : cases) EXPECT_EQ(FilterMatches(c.filter, c.name), c.matches) << c.filter << " " << c.name;
}

TEST(ConvertRules, CropNumbersAndBox) {
    struct Case {
        std::string text;
        std::int32_t value;
    };
    // Leading spaces and a sign are accepted, but anything left after the digits makes the whole
    // text 0, even one trailing space. Values beyond 32 bits also give 0 and are not clamped. The
    // last row would fit as a number and is refused for its length, while the 11 characters of
    // "-2147483648" still pass.
    const Case numbers[] = {
        {"10", 10},          {"  10", 10},         {"-5", -5},          {"+7", 7},          {"", 0},
        {"10 ", 0},          {"1e3", 0},           {"abc", 0},          {"-", 0},           {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN}, {"2147483648", 0}, {"99999999999", 0}, {"000000000012", 0},  // 12 characters
    };
    for (const Case& c : numbers) EXPECT_EQ(ParseCropNumber(c.text), c.value) << '"' << c.text << '"';

    struct BoxCase {
        CropFields fields;
        CropBox box;
        bool empty;
    };
    // The fields stand in the order x1, y1, x2, y2, width, height. Corners are inclusive, so a
    // width of 100 from x1 = 10 ends at 10 + 100 - 1 = 109. Width and height count only where the
    // second corner is 0: in the fifth row x2 stays 7 despite the width of 100.
    const BoxCase boxes[] = {
        {{"10", "20", "0", "0", "100", "50"}, {10, 20, 109, 69}, false},
        {{"10", "10", "109", "109", "0", "0"}, {10, 10, 109, 109}, false},
        {{"10", "10", "10", "50", "0", "0"}, {10, 10, 10, 50}, true},  // X1 = X2: no switches
        {{"-1", "0", "5", "5", "0", "0"}, {-1, 0, 5, 5}, true},
        {{"5", "5", "7", "0", "100", "-3"}, {5, 5, 7, 0}, true},  // explicit X2 wins; H <= 0 derives nothing
        {{"2147483647", "0", "0", "0", "2", "2"}, {2147483647, 0, 2147483648LL, 1}, false},  // 64 bits
    };
    for (const BoxCase& c : boxes) {
        const CropBox box = CropBoxFromFields(c.fields);
        // The corners are compared for empty boxes too: IsEmpty() is a verdict on the numbers,
        // which keep their values instead of being reset to 0.
        EXPECT_EQ(box.x1, c.box.x1);
        EXPECT_EQ(box.y1, c.box.y1);
        EXPECT_EQ(box.x2, c.box.x2);
        EXPECT_EQ(box.y2, c.box.y2);
        EXPECT_EQ(box.IsEmpty(), c.empty);
    }
}

// Whole lists are compared, so the order of the switches is part of the rule. The paths come last,
// after "--", which keeps a name such as "-in.png" from being read as a switch.
TEST(ConvertRules, ViewerArguments) {
    using Args = std::vector<std::string>;
    ConvertOptions all = OptionsForOutput(1);  // "webp lossless"
    all.qualityText = "90";
    all.overwrite = true;
    all.crop = {10, 10, 109, 109};
    EXPECT_EQ(ConvertArguments(all, "/p/in.png", "/p/in.webp"),
              (Args{"-convert", "-lossless", "-quality", "90", "-overwrite", "-x1", "10", "-y1", "10", "-x2", "109",
                    "-y2", "109", "--", "/p/in.png", "/p/in.webp"}));
    // Options left as OptionsForOutput gives them add no switches: neither the unset quality nor
    // the unset crop appears in the list below.
    ConvertOptions plain = OptionsForOutput(3);  // "jpg"
    EXPECT_EQ(plain.targetExtension, "jpg");
    EXPECT_EQ(ConvertArguments(plain, "-in.png", "-in.jpg"), (Args{"-convert", "--", "-in.png", "-in.jpg"}));
    // Whatever is typed as quality stays one argument: it cannot add switches.
    plain.qualityText = "80 -overwrite";
    EXPECT_EQ(ConvertArguments(plain, "a b.png", "a b.jpg"),
              (Args{"-convert", "-quality", "80 -overwrite", "--", "a b.png", "a b.jpg"}));
    EXPECT_EQ(RotateArguments(RotateKind::AutoRotate, "/p/x.jpg"), (Args{"-autorotate", "--", "/p/x.jpg"}));
    EXPECT_EQ(RotateArguments(RotateKind::Landscape, "/p/x.jpg"), (Args{"-landscape", "--", "/p/x.jpg"}));

    // Indexes 1 and 3 are used above. An index outside 0 to 9 falls back to plain webp, not to the
    // lossless entry.
    const std::vector<std::pair<int, std::string>> formats = {{0, "webp"}, {2, "bgra"}, {4, "png"}, {5, "bmp"},
                                                              {6, "ico"},  {7, "tga"},  {8, "tif"}, {9, "qoi"},
                                                              {-1, "webp"}, {10, "webp"}};
    for (const auto& [index, extension] : formats) {
        EXPECT_EQ(OptionsForOutput(index).targetExtension, extension) << index;
        EXPECT_FALSE(OptionsForOutput(index).lossless) << index;
    }
}

// The extension test comes first and ignores case, so "photo.WEBP" is skipped for webp even when
// overwriting is on. Overwriting matters only once the output exists. Whether it exists is passed
// in, so the rule needs no files here.
TEST(ConvertRules, SkipDecision) {
    struct Case {
        std::string input, output;
        bool exists, overwrite;
        SkipReason reason;
    };
    const Case cases[] = {
        {"/p/photo.WEBP", "/p/photo.webp", false, false, SkipReason::SameExtension},
        {"/p/photo.WEBP", "/p/photo.webp", true, true, SkipReason::SameExtension},
        {"/p/a.png", "/p/a.webp", true, false, SkipReason::OutputExists},
        {"/p/a.png", "/p/a.webp", true, true, SkipReason::None},  // the viewer replaces it
        {"/p/a.png", "/p/a.webp", false, false, SkipReason::None},
        {"/p/noext", "/p/noext.webp", false, false, SkipReason::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SkipDecision(c.input, c.output, c.exists, c.overwrite), c.reason) << c.input << " " << c.exists;
}

// The result is 100 x output / input, rounded to the nearest whole number with halves going to the
// even neighbour: 2 of 3 bytes is 66.67 and gives 67, while 5 of 200 is 2.5 and gives 2. An empty
// output is a real 0%, unlike an empty input, which has no percentage.
TEST(ConvertRules, Percentage) {
    struct Case {
        std::uint64_t output, input;
        std::optional<std::int64_t> percentage;
    };
    const Case cases[] = {
        {50000, 200000, 25},
        {30000000, 10000000, 300},
        {1, 200, 0},                       // 0.5 rounds to the even 0
        {3, 200, 2},                       // 1.5 rounds to the even 2
        {5, 200, 2},                       // 2.5 rounds to the even 2
        {7, 200, 4},                       // 3.5 rounds to 4
        {1, 3, 33},
        {2, 3, 67},
        {0, 100, 0},
        {100, 0, std::nullopt},            // an empty input: no ratio, no division by zero
        {UINT64_MAX, UINT64_MAX, 100},     // no overflow in 100 x size
        {UINT64_MAX, 1, INT64_MAX},        // beyond 64 bits: the largest value
    };
    for (const Case& c : cases) EXPECT_EQ(SizePercentage(c.output, c.input), c.percentage) << c.output << "/" << c.input;
}

// A missing percentage, as SizePercentage gives for an empty input, drops the parentheses and the
// space before them. The lines carry no final newline; the system error text has one only between
// the code and the message.
TEST(ConvertRules, LogLines) {
    EXPECT_EQ(ProcessingLine("/p/a.png"), "Processing: /p/a.png");
    EXPECT_EQ(SkippingLine("/p/a.webp"), "Skipping: /p/a.webp");
    EXPECT_EQ(WroteLine("/p/a.webp", 25), "Wrote: /p/a.webp (25%)");
    EXPECT_EQ(WroteLine("/p/a.webp", std::nullopt), "Wrote: /p/a.webp");
    EXPECT_EQ(FailedToWriteLine("/p/a.webp"), "Failed to write: /p/a.webp");
    EXPECT_EQ(ConvertedLine(3), "Converted: 3");
    EXPECT_EQ(FailedLine(1), "Failed: 1");
    EXPECT_EQ(SystemErrorText(2, "No such file or directory"), "System Error.  Code: 2.\nNo such file or directory");
}

}  // namespace
}  // namespace brivel::convert
