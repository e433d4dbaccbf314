// "Brivel -convert" with the built plug-ins: PNG into JPEG XL and AVIF and back, checked with the
// libraries' own decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "PluginTestSupport.h"

namespace brivel {
namespace {

using test::RgbaImage;

class PluginConvert : public ::testing::Test {
protected:
    void SetUp() override {
        static test::PrivateSettings settings;  // the converter reads its qualities from there
        source = test::MakePhotoLike(90, 60, false, 8);
        test::WritePng(dir.File("source.png"), source, false);
    }
    void Convert(const std::vector<std::string>& switches) {
        std::vector<std::string> arguments = {"-convert"};
        arguments.insert(arguments.end(), switches.begin(), switches.end());
        std::string output;
        ASSERT_EQ(test::RunProgram(test::ProgramFolder() + "/Brivel", arguments, &output), 0) << output;
    }
    int Difference(const std::string& a, const std::string& b) {
        const RgbaImage first = test::DecodeWithImageMagick(a), second = test::DecodeWithImageMagick(b);
        if (first.width == 0 || first.width != second.width || first.height != second.height) return -1;
        int worst = 0;
        for (std::size_t i = 0; i < first.rgba.size(); ++i)
            worst = std::max(worst, std::abs(first.rgba[i] - second.rgba[i]));
        return worst;
    }
    test::TempDir dir;
    RgbaImage source;
};

TEST_F(PluginConvert, RoundTripsThroughJxlAndAvif) {
    struct Case {
        std::string extension, decoder;
        std::vector<std::string> switches;
        int tolerance;  // against the source, as the library's own decoder reads our file
    };
    const std::vector<Case> cases = {
        {"jxl", "/usr/bin/djxl", {"-lossless"}, 0},
        {"jxl", "/usr/bin/djxl", {"-quality", "85"}, 40},
        {"avif", "/usr/bin/avifdec", {"-lossless"}, 0},
        {"avif", "/usr/bin/avifdec", {"-quality", "70"}, 60},
    };
    int index = 0, ran = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension + " " + c.switches.front());
        if (!test::HasPlugin(c.extension) || !test::HasTool(c.decoder)) continue;
        ++ran;
        const std::string encoded = dir.File("out" + std::to_string(index++) + "." + c.extension);
        std::vector<std::string> switches = {dir.File("source.png"), encoded};
        switches.insert(switches.end(), c.switches.begin(), c.switches.end());
        Convert(switches);
        ASSERT_TRUE(test::Tool(c.decoder, {encoded, encoded + ".oracle.png"}));
        const int difference = Difference(dir.File("source.png"), encoded + ".oracle.png");
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, c.tolerance);
        // And back: the viewer reads its own file as the library's decoder does.
        Convert({encoded, encoded + ".back.png"});
        EXPECT_EQ(Difference(encoded + ".back.png", encoded + ".oracle.png"), 0);
    }
    if (ran == 0) GTEST_SKIP() << "neither the JPEG XL nor the AVIF plug-in is built";
}

}  // namespace
}  // namespace brivel
