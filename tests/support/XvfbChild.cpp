/*
 * Starts the running test binary again under xvfb-run, filtered to the current test alone; the
 * marker set for that child makes InXvfbChild true there, so the child runs the body instead of
 * starting yet another child.
 */
#include "XvfbChild.h"

#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>

namespace brivel::test {

namespace fs = std::filesystem;

bool InXvfbChild(const char* marker) {
    return std::getenv(marker) != nullptr;
}

std::string RunCurrentTestUnderXvfb(const char* marker, const std::vector<std::string>& tools,
                                    const std::string& screen) {
    std::vector<std::string> needed = {"/usr/bin/xvfb-run", "/usr/bin/xauth"};
    needed.insert(needed.end(), tools.begin(), tools.end());
    for (const std::string& tool : needed)
        if (!fs::exists(tool)) return tool + " is not installed (scripts/setup-deps.sh)";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    std::string output;
    // The link is resolved here, in the parent: read from within xvfb-run, /proc/self/exe would
    // name the shell running that script.
    const int status = RunProgram("/usr/bin/xvfb-run",
                                  {"-a", "-s", "-screen 0 " + screen,
                                   fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + filter},
                                  &output, {std::string(marker) + "=1", "QT_QPA_PLATFORM=xcb"});
    EXPECT_EQ(status, 0) << output;
    // Exit status 0 is not enough, since a child that skipped its test also exits with 0; it then
    // reports 0 tests passed.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    return {};
}

}  // namespace brivel::test
