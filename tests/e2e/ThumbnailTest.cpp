// "Brivel -thumbnail SIZE INPUT OUTPUT" run as a file manager runs it, the results measured with
// ImageMagick.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace brivel {
namespace {

const std::vector<std::string> kNoDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};

std::string Viewer() {
    return test::ProgramFolder() + "/Brivel";
}

std::string Identify(const std::string& path) {
    std::string answer;
    if (test::RunProgram("/usr/bin/identify", {"-format", "%m %wx%h", path}, &answer) != 0)
        return "unreadable";
    return answer;
}

// The longer side becomes SIZE when it is longer, the other follows the ratio; smaller images keep
// their size. Each format's path: JPEG and WebP decode scaled, the others in full.
TEST(ThumbnailTest, SizeAndAspect) {
    test::TempDir dir;
    test::PrivateSettings settings;
    struct Source {
        std::string name, geometry;
    };
    const Source sources[] = {
        {"wide.jpg", "900x600"}, {"tall.webp", "120x400"}, {"small.png", "40x30"}, {"odd.jpg", "1001x7"},
        {"grey.jpg", "333x333"}, {"alpha.png", "50x200"},  {"anim.gif", "64x48"},  {"cmyk.jpg", "90x60"},
    };
    for (const auto& source : sources) {
        std::vector<std::string> arguments = {"-size", source.geometry, "gradient:red-blue"};
        if (source.name == "grey.jpg") arguments.insert(arguments.end(), {"-colorspace", "Gray"});
        if (source.name == "cmyk.jpg") arguments.insert(arguments.end(), {"-colorspace", "CMYK"});
        if (source.name == "alpha.png")
            arguments.insert(arguments.end(), {"-alpha", "set", "-channel", "A", "-evaluate", "set", "50%"});
        arguments.push_back(dir.File(source.name));
        ASSERT_EQ(test::RunProgram("/usr/bin/convert", arguments), 0) << source.name;
    }
    // A QOI and a raw BGRA file made by Brivel itself, and a JPEG XL read through its plug-in when
    // that is built.
    const auto convert = [&](const std::string& from, const std::string& to) {
        return test::RunProgram(Viewer(), {"-convert", dir.File(from), dir.File(to)}, nullptr, kNoDisplay);
    };
    ASSERT_EQ(convert("wide.jpg", "wide.qoi"), 0);
    ASSERT_EQ(convert("tall.webp", "tall.bgra"), 0);
    const bool jxl = std::filesystem::exists(test::ProgramFolder() + "/plugins/jxl.so") &&
                     std::filesystem::exists("/usr/bin/cjxl");
    if (jxl) ASSERT_EQ(test::RunProgram("/usr/bin/cjxl", {dir.File("small.png"), dir.File("small.jxl")}), 0);
    struct Case {
        std::string input;
        int size;
        std::string expected;
    };
    const Case cases[] = {
        {"wide.jpg", 256, "PNG 256x171"}, {"wide.jpg", 900, "PNG 900x600"}, {"wide.jpg", 1000, "PNG 900x600"},
        {"wide.jpg", 1, "PNG 1x1"},       {"tall.webp", 100, "PNG 30x100"}, {"tall.webp", 128, "PNG 38x128"},
        {"small.png", 256, "PNG 40x30"},  {"small.png", 20, "PNG 20x15"},   {"odd.jpg", 256, "PNG 256x2"},
        {"odd.jpg", 100, "PNG 100x1"},    {"grey.jpg", 64, "PNG 64x64"},    {"alpha.png", 100, "PNG 25x100"},
        {"anim.gif", 32, "PNG 32x24"},    {"cmyk.jpg", 30, "PNG 30x20"},    {"wide.qoi", 300, "PNG 300x200"},
        {"tall.bgra", 40, "PNG 12x40"},   {"small.jxl", 8, "PNG 8x6"},
    };
    for (const auto& c : cases) {
        if (c.input == "small.jxl" && !jxl) continue;
        const std::string output = dir.File("thumb.png");
        std::filesystem::remove(output);
        const test::ProgramRun run = test::RunProgramSplit(
            Viewer(), {"-thumbnail", std::to_string(c.size), dir.File(c.input), output}, kNoDisplay);
        EXPECT_EQ(run.status, 0) << c.input << " " << c.size << ": " << run.err;
        EXPECT_EQ(run.out + run.err, "") << c.input;
        EXPECT_EQ(Identify(output), c.expected) << c.input << " " << c.size;
    }
    // The thumbnail keeps the picture: the left edge of the red-to-blue gradient stays red at the top.
    ASSERT_EQ(test::RunProgram(Viewer(), {"-thumbnail", "64", dir.File("wide.jpg"), dir.File("t.png")},
                               nullptr, kNoDisplay),
              0);
    std::string top, bottom;
    ASSERT_EQ(test::RunProgram("/usr/bin/convert",
                               {dir.File("t.png"), "-format", "%[fx:int(255*p{32,0}.r)]", "info:"}, &top),
              0);
    ASSERT_EQ(test::RunProgram("/usr/bin/convert",
                               {dir.File("t.png"), "-format", "%[fx:int(255*p{32,42}.b)]", "info:"}, &bottom),
              0);
    EXPECT_GT(std::stoi(top), 200) << top;
    EXPECT_GT(std::stoi(bottom), 200) << bottom;
    // Translucency survives.
    ASSERT_EQ(test::RunProgram(Viewer(), {"-thumbnail", "20", dir.File("alpha.png"), dir.File("a.png")},
                               nullptr, kNoDisplay),
              0);
    std::string alpha;
    ASSERT_EQ(test::RunProgram("/usr/bin/convert",
                               {dir.File("a.png"), "-format", "%[fx:int(255*mean.a+0.5)]", "info:"}, &alpha),
              0);
    EXPECT_NEAR(std::stoi(alpha), 128, 2);
}

// A file that is no image, a missing file and a folder: status 1, one line on standard error, and no
// output (an old one stays as it was).
TEST(ThumbnailTest, BadInputWritesNothing) {
    test::TempDir dir;
    test::WriteFile(dir.File("text.jpg"), "this is not a picture");
    test::WriteFile(dir.File("empty.png"), "");
    std::filesystem::create_directory(dir.File("folder.png"));
    test::WriteFile(dir.File("old.png"), "old");
    for (const std::string input : {"text.jpg", "empty.png", "missing.webp", "folder.png"}) {
        for (const std::string output : {"new.png", "old.png"}) {
            const test::ProgramRun run = test::RunProgramSplit(
                Viewer(), {"-thumbnail", "64", dir.File(input), dir.File(output)}, kNoDisplay);
            EXPECT_EQ(run.status, 1) << input;
            EXPECT_EQ(run.out, "") << input;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_EQ(run.err.rfind("Brivel: " + dir.File(input) + ": ", 0), 0u) << run.err;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.png")));
    EXPECT_EQ(test::ReadFile(dir.File("old.png")), "old");
    EXPECT_EQ(test::FilesIn(dir.path()),
              (std::vector<std::string>{"empty.png", "folder.png", "old.png", "text.jpg"}));
}

}  // namespace
}  // namespace brivel
