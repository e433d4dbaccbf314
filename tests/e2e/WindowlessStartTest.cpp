// The viewer program started as a user starts it, without a display.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace brivel {
namespace {

const std::vector<std::string> kNoDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};

std::string Viewer() { return test::ProgramFolder() + "/Brivel"; }

// Exit status 0 only when the job did what was asked; otherwise 1 and one line on standard error.
// Standard output stays silent, and no display is ever asked for.
TEST(WindowlessStartTest, ExitStatusTellsTheTruth) {
    test::TempDir dir;
    test::PrivateSettings settings;
    ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-size", "40x30", "gradient:red-blue", dir.File("in.png")}), 0);
    ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-size", "40x30", "gradient:red-blue", dir.File("wide.jpg")}), 0);
    ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-size", "30x40", "gradient:red-blue", dir.File("tall.jpg")}), 0);
    test::WriteFile(dir.File("exists.webp"), "old");
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    const Case cases[] = {
        {{"-convert", dir.File("in.png"), dir.File("out.webp")}, 0},
        {{"-convert", dir.File("missing.png"), dir.File("missing.webp")}, 1},
        {{"-convert", dir.File("in.png"), dir.File("exists.webp")}, 1},
        {{"-convert", dir.File("in.png"), dir.File("out.unknown")}, 1},
        {{"-autorotate", dir.File("wide.jpg")}, 0},  // no orientation: nothing to turn, done
        {{"-autorotate", dir.File("missing.jpg")}, 1},
        {{"-autorotate", dir.File("in.png")}, 1},  // not a JPEG
        {{"-landscape", dir.File("tall.jpg")}, 0},
        {{"-landscape", dir.File("wide.jpg")}, 0},  // already landscape: done
        {{"-landscape", dir.File("missing.jpg")}, 1},
    };
    std::vector<std::string> environment = kNoDisplay;
    environment.push_back("XDG_CONFIG_HOME=" + settings.folder().string());
    for (const auto& c : cases) {
        const std::string label = c.arguments[0] + " " + c.arguments.back();
        const test::ProgramRun run = test::RunProgramSplit(Viewer(), c.arguments, environment);
        EXPECT_EQ(run.status, c.status) << label << ": " << run.err;
        EXPECT_EQ(run.out, "") << label;
        const auto lines = std::count(run.err.begin(), run.err.end(), '\n');
        EXPECT_EQ(lines, c.status == 0 ? 0 : 1) << label << ": " << run.err;
        EXPECT_EQ(run.err.find("could not connect to display"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(std::filesystem::exists(dir.File("out.webp")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing.webp")));
    EXPECT_EQ(test::ReadFile(dir.File("exists.webp")), "old");
    // The portrait JPEG is now landscape.
    std::string size;
    ASSERT_EQ(test::RunProgram("/usr/bin/identify", {"-format", "%wx%h", dir.File("tall.jpg")}, &size), 0);
    EXPECT_EQ(size, "40x30");
}

// A path with a line break still gives one line on standard error.
TEST(WindowlessStartTest, ReasonIsOneLine) {
    test::TempDir dir;
    const test::ProgramRun run = test::RunProgramSplit(Viewer(), {"-convert", dir.File("no\nsuch.png"), dir.File("o.png")}, kNoDisplay);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// The libraries the dynamic loader reports opening ("file=NAME [0];  needed by" / "dynamically loaded
// by"), each with the process that opened it; the first process to report is the program itself.
struct OpenedLibraries {
    std::string program;
    std::vector<std::pair<std::string, std::string>> byProcess;  // process id, library file name

    [[nodiscard]] std::vector<std::string> OpenedBy(bool program, const std::string& part) const {
        std::vector<std::string> found;
        for (const auto& [process, library] : byProcess)
            if ((process == this->program) == program && library.find(part) != std::string::npos)
                found.push_back(library);
        return found;
    }
};

OpenedLibraries ReadLoaderReport(const std::string& report) {
    OpenedLibraries opened;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(':');
        const auto file = line.find("file=");
        if (colon == std::string::npos || file == std::string::npos) continue;
        if (line.find("needed by") == std::string::npos && line.find("dynamically loaded by") == std::string::npos)
            continue;
        std::string process = line.substr(0, colon);
        process.erase(0, process.find_first_not_of(' '));
        if (opened.program.empty()) opened.program = process;
        opened.byProcess.emplace_back(process, line.substr(file + 5, line.find(' ', file) - file - 5));
    }
    return opened;
}

// A window-less run opens the libraries of the formats it meets, and those only in the decode worker:
// a PNG needs neither the drawing library, nor SDL, nor an image plug-in's codec library.
TEST(WindowlessStartTest, LibrariesOpenOnlyForTheFilesThatNeedThem) {
    test::TempDir dir;
    test::PrivateSettings settings;
    ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-size", "16x16", "xc:red", dir.File("in.png")}), 0);
    test::WriteFile(dir.File("in.svg"),
                    "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><rect width='8' height='4' "
                    "fill='blue'/></svg>");
    std::vector<std::string> environment = kNoDisplay;
    environment.push_back("XDG_CONFIG_HOME=" + settings.folder().string());
    environment.push_back("LD_DEBUG=files");
    const auto convert = [&](const std::string& input, const std::string& output) {
        const test::ProgramRun run = test::RunProgramSplit(Viewer(), {"-convert", dir.File(input), dir.File(output)},
                                                           environment);
        EXPECT_EQ(run.status, 0) << input;
        return ReadLoaderReport(run.err);
    };

    const OpenedLibraries png = convert("in.png", "png.webp");
    ASSERT_FALSE(png.program.empty()) << "the loader reported nothing";
    EXPECT_FALSE(png.OpenedBy(true, "libwebp").empty()) << "the report was misread";
    for (const char* unneeded : {"librsvg", "libSDL2", "libheif", "libraw", "libjxl", "libavif", "libfreeimage"}) {
        EXPECT_EQ(png.OpenedBy(true, unneeded), std::vector<std::string>{}) << unneeded;
        EXPECT_EQ(png.OpenedBy(false, unneeded), std::vector<std::string>{}) << unneeded;
    }

    const OpenedLibraries svg = convert("in.svg", "svg.png");
    EXPECT_EQ(svg.OpenedBy(true, "librsvg"), std::vector<std::string>{});
    EXPECT_EQ(svg.OpenedBy(false, "librsvg"), std::vector<std::string>{"librsvg-2.so.2"});
}

TEST(WindowlessStartTest, NormalStartWithoutDisplaySaysSo) {
    std::string output;
    const int status = test::RunProgram(Viewer(), {}, &output, kNoDisplay);
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find("no display"), std::string::npos) << output;
}

}  // namespace
}  // namespace brivel
