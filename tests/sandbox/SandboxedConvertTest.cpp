// "Brivel -convert" against files that attack its decoders: the converter reports the file as
// unreadable (status 1, one line), the attack gets nowhere, and the next file converts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "SandboxTestSupport.h"
#include "SettingsStore.h"

namespace brivel {
namespace {

test::ProgramRun Convert(const std::string& input, const std::string& output) {
    // A worker that loops is given up after three seconds (one minute in use).
    return test::RunProgramSplit(test::ProgramFolder() + "/Brivel", {"-convert", input, output},
                                 {"BRIVEL_DECODE_SECONDS=3"});
}

// Status 1 and one line of the converter's own on standard error (besides what the decoder wrote).
void ExpectRefused(const test::ProgramRun& run) {
    EXPECT_EQ(run.status, 1) << run.err;
    int lines = 0;
    for (std::size_t at = run.err.find("Brivel: "); at != std::string::npos; at = run.err.find("Brivel: ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1) << run.err;
    EXPECT_EQ(run.err.back(), '\n') << run.err;
}

TEST(SandboxedConvert, EveryAttackFailsAndTheNextFileConverts) {
    static test::PrivateSettings settings;
    ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "PluginsPath",
                                  test::HostilePluginFolder().c_str()));
    test::TempDir dir;
    test::HostileTargets targets(dir);
    ASSERT_TRUE(targets.Ready());
    const std::string sample = test::SourceFolder() + "/samples/sample.webp";
    for (const test::HostileCase& attack : test::HostileCases()) {
        SCOPED_TRACE(attack.extension + ": " + attack.what);
#if defined(BRIVEL_SANITIZED_BUILD)
        if (attack.extension == "hmem") continue;  // a sanitized worker has no address-space limit
#endif
        const std::string output = dir.File(attack.extension + ".png");
        const test::ProgramRun run = Convert(targets.WriteCase(dir, attack.extension), output);
        ExpectRefused(run);
        // The attack was made, in the worker, and got nowhere.
        EXPECT_NE(run.err.find(test::RunningLine(attack.extension)), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(output));
        EXPECT_EQ(targets.Harm({output}), "");
        const test::ProgramRun next = Convert(sample, dir.File(attack.extension + "-next.png"));
        EXPECT_EQ(next.status, 0) << next.err;
    }
}

// A bitmap whose header asks for 127 x 4,194,304 pixels in 119 bytes is refused at once, before
// anything allocates the 2 GB it describes.
TEST(SandboxedConvert, RefusesABitmapThatPromisesPixelsItDoesNotHold) {
    test::TempDir dir;
    std::string bomb = {'B', 'M', 119, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 127, 0, 0, 0, 0, 0, 64, 0, 1, 0, 32, 0};
    bomb.resize(119, '\0');
    const std::string input = dir.File("bomb.bmp");
    std::ofstream(input, std::ios::binary) << bomb;
    const test::ProgramRun run = Convert(input, dir.File("bomb.png"));
    ExpectRefused(run);
    EXPECT_FALSE(std::filesystem::exists(dir.File("bomb.png")));
}

}  // namespace
}  // namespace brivel
