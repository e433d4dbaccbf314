// The viewer program started as a user starts it, without a display.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel {
namespace {

const std::vector<std::string> kNoDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};

std::string Viewer() { return test::ProgramFolder() + "/Brivel"; }

TEST(WindowlessStartTest, ModesRunToTheirEndWithoutADisplayAndExitZero) {
    test::TempDir dir;
    test::PrivateSettings settings;
    const std::vector<std::vector<std::string>> lines = {
        {"-convert", dir.File("missing.png"), dir.File("out.webp")},
        {"-autorotate", dir.File("missing.jpg")},
        {"-landscape", dir.File("missing.jpg")},
    };
    std::vector<std::string> environment = kNoDisplay;
    environment.push_back("XDG_CONFIG_HOME=" + settings.folder().string());
    for (const auto& arguments : lines) {
        std::string output;
        EXPECT_EQ(test::RunProgram(Viewer(), arguments, &output, environment), 0) << arguments[0] << output;
        // Nothing may claim success on a missing input, and no display may be asked for.
        EXPECT_EQ(output.find("could not connect to display"), std::string::npos) << output;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.webp")));
}

TEST(WindowlessStartTest, NormalStartWithoutDisplaySaysSo) {
    std::string output;
    const int status = test::RunProgram(Viewer(), {}, &output, kNoDisplay);
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find("no display"), std::string::npos) << output;
}

}  // namespace
}  // namespace brivel
