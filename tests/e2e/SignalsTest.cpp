// The viewer with its window and joystick thread running still ends on Ctrl+C and on kill: the
// gamepad library must leave the process's signal handlers alone.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// Starts the viewer offscreen on a sample image, waits until its joystick thread is listed under
// /proc, sends the signal and checks that the process died of that very signal. The test runs once
// for SIGINT and once for SIGTERM. Both waits have a deadline, and the child is reaped before the
// checks on how it ended.
extern char** environ;

namespace brivel {
namespace {

using namespace std::chrono_literals;

// Whether one of the process's threads carries this name.
bool HasThread(pid_t pid, const std::string& name) {
    // With an error code, a process that is already gone gives an empty listing, and so false,
    // instead of an exception.
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string text;
        std::getline(comm, text);
        // Linux keeps at most 15 characters of a thread name; "brivel-joystick" has exactly 15, so
        // comparing the whole name works.
        if (text == name) return true;
    }
    return false;
}

class SignalsTest : public ::testing::TestWithParam<int> {};

TEST_P(SignalsTest, TheViewerEndsOnTheSignal) {
    const int signal = GetParam();
    test::PrivateSettings settings;
    const std::string program = test::ProgramFolder() + "/Brivel";
    const std::string image = test::SourceFolder() + "/samples/sample.webp";
    std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen",
                                            "XDG_CONFIG_HOME=" + settings.folder().string()};
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // Inherited values of the two names set above are dropped, so that each name appears once.
        if (text.rfind("QT_QPA_PLATFORM=", 0) != 0 && text.rfind("XDG_CONFIG_HOME=", 0) != 0)
            environment.push_back(text);
    }
    std::vector<char*> envp, argv = {const_cast<char*>(program.c_str()), const_cast<char*>(image.c_str()), nullptr};
    // These pointers lead into the strings themselves, so they are taken only after the vector has
    // stopped growing.
    for (std::string& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);

    // The joystick thread names itself once SDL is up.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!HasThread(pid, "brivel-joystick") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    const bool started = HasThread(pid, "brivel-joystick");
    // Sent even if the thread never appeared, so the child is gone before the ASSERT on started
    // can leave the test.
    kill(pid, signal);
    int status = 0;
    pid_t ended = 0;
    const auto stopBy = std::chrono::steady_clock::now() + 20s;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < stopBy)
        std::this_thread::sleep_for(20ms);
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the viewer did not end on signal " << signal;
    }
    ASSERT_TRUE(started) << "the joystick thread never started";
    // Catching the signal and exiting normally would fail here, even with status 0.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), signal);
}

INSTANTIATE_TEST_SUITE_P(CtrlCAndKill, SignalsTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "SIGINT" : "SIGTERM"; });

}  // namespace
}  // namespace brivel
