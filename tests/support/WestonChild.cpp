#include "WestonChild.h"

#include "TestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace brivel::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWeston = "/usr/bin/weston";
constexpr const char* kSocketName = "brivel-test-wayland";
// Weston starts in well under a second; this only bounds a compositor that never comes up.
constexpr auto kStartLimit = std::chrono::seconds(30);

// The folder holding Qt's Wayland platform plug-in, as Qt installs it on Debian.
bool QtWaylandPluginInstalled() {
    for (const char* folder : {"/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms",
                               "/usr/lib/qt6/plugins/platforms"})
        if (fs::exists(fs::path(folder) / "libqwayland-generic.so")) return true;
    return false;
}

std::string CurrentTestFilter() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

std::string XvfbMarker(const char* marker) { return std::string(marker) + "_XVFB"; }

// Whether a client can connect to the socket: Weston creates the file before it listens on it.
bool Accepts(const fs::path& socketPath) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// A Weston of the child's own: its runtime folder, its process and its log, all gone at the end.
class Weston {
public:
    explicit Weston(WestonBackend backend) {
        char pattern[] = "/tmp/brivel-wayland-XXXXXX";  // mkdtemp makes it with mode 0700
        if (!mkdtemp(pattern)) return;
        runtime_ = pattern;
        const std::string log = (runtime_ / "weston.log").string();
        std::vector<std::string> arguments = {kWeston, std::string("--socket=") + kSocketName, "--idle-time=0",
                                              "--log=" + log};
        if (backend == WestonBackend::Headless)
            arguments.insert(arguments.end(), {"--backend=headless-backend.so", "--width=1280", "--height=1024"});
        else
            arguments.insert(arguments.end(), {"--backend=x11-backend.so", "--width=1280", "--height=1000"});
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry)
            if (std::strncmp(*entry, "XDG_RUNTIME_DIR=", 16) != 0 && std::strncmp(*entry, "WAYLAND_DISPLAY=", 16) != 0)
                environment.emplace_back(*entry);
        environment.push_back("XDG_RUNTIME_DIR=" + runtime_.string());
        std::vector<char*> argv, envp;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (posix_spawn(&pid_, kWeston, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    ~Weston() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        std::error_code ignored;
        if (!runtime_.empty()) fs::remove_all(runtime_, ignored);
    }
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    // Waits until Weston takes connections; false when it ended or never did.
    bool WaitUntilReady() {
        if (pid_ <= 0) return false;
        const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            if (Accepts(runtime_ / kSocketName)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    [[nodiscard]] const fs::path& runtime() const { return runtime_; }
    [[nodiscard]] std::string Log() const {
        std::ifstream file(runtime_ / "weston.log");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    fs::path runtime_;
    pid_t pid_ = -1;
};

// Runs the current test in a child under xvfb-run, where the second stage starts Weston's X11 back end.
void RunUnderXvfb(const char* marker) {
    // xvfb-run -a starts at display 99 and two of them started at once may take the same number;
    // starting from a number of this process's own keeps parallel tests apart.
    const std::string firstDisplay = std::to_string(200 + getpid() % 3000);
    std::string output;
    const int status = RunProgram("/usr/bin/xvfb-run",
                                  {"-a", "-n", firstDisplay, "-s", "-screen 0 1280x1024x24",
                                   fs::read_symlink("/proc/self/exe").string(),
                                   "--gtest_filter=" + CurrentTestFilter()},
                                  &output, {XvfbMarker(marker) + "=1"});
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

}  // namespace

bool InWestonChild(const char* marker) { return std::getenv(marker) != nullptr; }

std::string RunCurrentTestUnderWeston(const char* marker, WestonBackend backend, const std::vector<std::string>& tools) {
    std::vector<std::string> needed = {kWeston};
    if (backend == WestonBackend::NestedInXvfb) needed.insert(needed.end(), {"/usr/bin/xvfb-run", "/usr/bin/xauth"});
    needed.insert(needed.end(), tools.begin(), tools.end());
    for (const std::string& tool : needed)
        if (!fs::exists(tool)) return tool + " is not installed (scripts/setup-deps.sh)";
    if (!QtWaylandPluginInstalled()) return "Qt's Wayland platform plug-in (qt6-wayland) is not installed";
    if (backend == WestonBackend::NestedInXvfb && !std::getenv(XvfbMarker(marker).c_str())) {
        RunUnderXvfb(marker);
        return {};
    }

    Weston weston(backend);
    if (!weston.WaitUntilReady()) {
        ADD_FAILURE() << "Weston did not start:\n" << weston.Log();
        return {};
    }
    std::vector<std::string> environment = {std::string(marker) + "=1", "QT_QPA_PLATFORM=wayland",
                                            std::string("WAYLAND_DISPLAY=") + kSocketName,
                                            "XDG_RUNTIME_DIR=" + weston.runtime().string()};
    // Qt 6.4's Wayland input method context reaches for the seat whenever a text field paints its
    // cursor, and crashes where there is none (the headless back end); no input method is used there.
    if (backend == WestonBackend::Headless) environment.push_back("QT_IM_MODULE=none");
    std::string output;
    const int status = RunProgram(fs::read_symlink("/proc/self/exe").string(), {"--gtest_filter=" + CurrentTestFilter()},
                                  &output, environment);
    EXPECT_EQ(status, 0) << output << "\nWeston's log:\n" << weston.Log();
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    return {};
}

}  // namespace brivel::test
