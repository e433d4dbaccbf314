// The three programs answer --help, -h and --version without a display, and refuse unknown switches
// with the usage on standard error and status 2 before any window could open.
#include "ProgramInfo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace brivel {
namespace {

const std::vector<std::string> kNoDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};

std::string Program(const std::string& name) {
    return test::ProgramFolder() + "/" + name;
}

TEST(CommandLineAnswersTest, HelpAndVersionOnStandardOutput) {
    for (const std::string name : {"Brivel", "BrivelSettings", "BrivelConvert"}) {
        for (const std::string help : {"--help", "-h"}) {
            const test::ProgramRun run = test::RunProgramSplit(Program(name), {help}, kNoDisplay);
            EXPECT_EQ(run.status, 0) << name << " " << help << ": " << run.err;
            EXPECT_EQ(run.err, "") << name << " " << help;
            EXPECT_EQ(run.out.rfind("Usage:\n", 0), 0u) << name << " " << help << ": " << run.out;
            EXPECT_NE(run.out.find("  " + name + " --version"), std::string::npos) << run.out;
        }
        const test::ProgramRun version = test::RunProgramSplit(Program(name), {"--version"}, kNoDisplay);
        EXPECT_EQ(version.status, 0) << name;
        const std::string first = name + " " + BrivelVersion() + "\n";
        if (name == "Brivel") {
            // The viewer adds one line on how it decodes images.
            EXPECT_EQ(version.out.rfind(first + "Image decoding: decoding in a worker process", 0), 0u) << version.out;
            EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 2) << version.out;
        } else {
            EXPECT_EQ(version.out, first);
        }
    }
    // With a display at hand the answers are the same, and no window opens (the run would not end).
    for (const std::string name : {"Brivel", "BrivelSettings", "BrivelConvert"}) {
        const test::ProgramRun run =
            test::RunProgramSplit(Program(name), {"--help"}, {"QT_QPA_PLATFORM=offscreen"});
        EXPECT_EQ(run.status, 0) << name;
        EXPECT_EQ(run.out.rfind("Usage:\n", 0), 0u) << name;
    }
    // The viewer's usage names every mode.
    const std::string usage = test::RunProgramSplit(Program("Brivel"), {"--help"}, kNoDisplay).out;
    for (const char* mode : {"-convert", "-autorotate", "-landscape", "-drawlines", "-thumbnail"})
        EXPECT_NE(usage.find(mode), std::string::npos) << mode;
}

// With a display at hand (offscreen), an unknown switch must still end at once with status 2: a
// window would keep the program running and the run would not end.
TEST(CommandLineAnswersTest, UnknownSwitchIsAUsageError) {
    test::TempDir dir;
    test::PrivateSettings settings;
    ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-size", "8x8", "xc:red", dir.File("a.png")}), 0);
    const std::vector<std::string> offscreen = {"QT_QPA_PLATFORM=offscreen",
                                                "XDG_CONFIG_HOME=" + settings.folder().string()};
    struct Case {
        std::string program;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"Brivel", {"--bogus"}},
        {"Brivel", {dir.File("a.jpg"), "-zoom", "2"}},
        {"Brivel", {"-convert", dir.File("a.png"), dir.File("b.webp"), "-qualty", "5"}},
        {"Brivel", {"-thumbnail", "64", dir.File("a.png")}},  // no output
        {"BrivelSettings", {"-x"}},
        {"BrivelConvert", {"--folder", dir.path().string()}},
    };
    for (const auto& c : cases) {
        const test::ProgramRun run = test::RunProgramSplit(Program(c.program), c.arguments, offscreen);
        EXPECT_EQ(run.status, 2) << c.program << " " << c.arguments.back() << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.program;
        EXPECT_NE(run.err.find("Usage:\n"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.program + ": "), std::string::npos) << run.err;
    }
    EXPECT_EQ(test::FilesIn(dir.path()),
              std::vector<std::string>{"a.png"});  // the misspelt conversion wrote nothing
}

}  // namespace
}  // namespace brivel
