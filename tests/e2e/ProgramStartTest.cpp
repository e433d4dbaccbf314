// What the three programs do as they start, seen from outside: on a real X server (a private Xvfb)
// each program's window carries Brivel's icon, and the viewer's user-interface thread runs above the
// normal priority while its worker threads stay normal.
#include "TestSupport.h"
#include "ThreadPriority.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace brivel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A started program, ended (politely, then not) when the object goes.
class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& arguments,
          const std::vector<std::string>& setEnvironment, const std::vector<std::string>& dropEnvironment,
          posix_spawn_file_actions_t* actions = nullptr) {
        std::vector<std::string> environment = setEnvironment;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            bool keep = true;
            for (const std::string& name : dropEnvironment) keep = keep && text.rfind(name + "=", 0) != 0;
            for (const std::string& set : setEnvironment)
                keep = keep && text.rfind(set.substr(0, set.find('=') + 1), 0) != 0;
            if (keep) environment.push_back(text);
        }
        std::vector<std::string> words = {program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv, envp;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        for (std::string& text : environment) envp.push_back(text.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    }
    ~Child() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        const auto deadline = Clock::now() + 10s;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] bool Running() const {
        int status = 0;
        return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
    }

private:
    pid_t pid_ = -1;
};

// A private X server on the first free display; display() is empty when none could be started.
class PrivateXServer {
public:
    PrivateXServer() {
        if (!std::filesystem::exists("/usr/bin/Xvfb")) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        server_ =
            std::make_unique<Child>("/usr/bin/Xvfb",
                                    std::vector<std::string>{"-displayfd", std::to_string(fds[1]), "-screen",
                                                             "0", "1280x900x24", "-nolisten", "tcp"},
                                    std::vector<std::string>{}, std::vector<std::string>{}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // The server writes its display number once it accepts connections.
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        const auto deadline = Clock::now() + 60s;
        while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
            if (poll(&wait, 1, 200) <= 0) continue;
            char buffer[16];
            const ssize_t got = read(fds[0], buffer, sizeof buffer);
            if (got <= 0) break;
            number.append(buffer, static_cast<std::size_t>(got));
        }
        close(fds[0]);
        if (number.find('\n') != std::string::npos) display_ = ":" + number.substr(0, number.find('\n'));
    }
    [[nodiscard]] const std::string& display() const { return display_; }

private:
    std::unique_ptr<Child> server_;
    std::string display_;
};

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// A window property as 32-bit values (empty when absent).
std::vector<std::uint32_t> Property32(xcb_connection_t* connection, xcb_window_t window,
                                      xcb_atom_t property) {
    const auto cookie = xcb_get_property(connection, 0, window, property, XCB_ATOM_CARDINAL, 0, 1u << 22);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &free);
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

// The _NET_WM_ICON of the shown top-level window of a process, once there is one.
std::vector<std::uint32_t> WindowIconOf(xcb_connection_t* connection, pid_t pid) {
    const xcb_atom_t pidAtom = Atom(connection, "_NET_WM_PID");
    const xcb_atom_t iconAtom = Atom(connection, "_NET_WM_ICON");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &free);
    if (!tree) return {};
    const xcb_window_t* windows = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const std::vector<std::uint32_t> owner = Property32(connection, windows[i], pidAtom);
        if (owner.empty() || owner[0] != static_cast<std::uint32_t>(pid)) continue;
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, windows[i]),
                                            nullptr),
            &free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        return Property32(connection, windows[i], iconAtom);
    }
    return {};
}

// The icon entry of the given size from a _NET_WM_ICON list (width, height, then ARGB pixels each).
std::optional<std::vector<std::uint32_t>> IconOfSize(const std::vector<std::uint32_t>& icons,
                                                     std::uint32_t size) {
    for (std::size_t at = 0; at + 2 <= icons.size();) {
        const std::uint32_t width = icons[at], height = icons[at + 1];
        const std::size_t count = static_cast<std::size_t>(width) * height;
        if (at + 2 + count > icons.size()) break;
        if (width == size && height == size)
            return std::vector<std::uint32_t>(icons.begin() + static_cast<long>(at) + 2,
                                              icons.begin() + static_cast<long>(at + 2 + count));
        at += 2 + count;
    }
    return std::nullopt;
}

bool Near(std::uint32_t argb, std::uint32_t rgb) {
    if ((argb >> 24) != 0xFF) return false;
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((argb >> shift) & 0xFF), b = static_cast<int>((rgb >> shift) & 0xFF);
        if (a - b > 4 || b - a > 4) return false;
    }
    return true;
}

struct ProgramCase {
    const char* program;
    bool withImage;
};

class ProgramIconTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramIconTest, TheWindowCarriesBrivelsIcon) {
    PrivateXServer server;
    if (server.display().empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    test::PrivateSettings settings;
    test::TempDir home;
    std::vector<std::string> arguments;
    if (GetParam().withImage) arguments.push_back(test::SourceFolder() + "/samples/sample.webp");
    Child program(test::ProgramFolder() + "/" + GetParam().program, arguments,
                  {"DISPLAY=" + server.display(), "XDG_CONFIG_HOME=" + settings.folder().string(),
                   "HOME=" + home.path().string()},
                  {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"});
    ASSERT_GT(program.pid(), 0);

    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(server.display().c_str(), nullptr), &xcb_disconnect);
    ASSERT_EQ(xcb_connection_has_error(connection.get()), 0);
    std::vector<std::uint32_t> icons;
    const auto deadline = Clock::now() + 60s;
    while (icons.empty() && program.Running() && Clock::now() < deadline) {
        icons = WindowIconOf(connection.get(), program.pid());
        if (icons.empty()) std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(icons.empty()) << GetParam().program << " showed no window with an icon";

    // The 64-pixel rendering of the drawing: its blue frame left of the sun, and the yellow sun.
    const auto icon = IconOfSize(icons, 64);
    ASSERT_TRUE(icon.has_value()) << "no 64 x 64 icon among the window's icons";
    EXPECT_TRUE(Near((*icon)[30 * 64 + 8], 0x2b5797)) << std::hex << (*icon)[30 * 64 + 8];
    EXPECT_TRUE(Near((*icon)[24 * 64 + 22], 0xffd23f)) << std::hex << (*icon)[24 * 64 + 22];
    EXPECT_TRUE(IconOfSize(icons, 16).has_value()) << "no 16 x 16 icon for the task bar";
}

INSTANTIATE_TEST_SUITE_P(ThreePrograms, ProgramIconTest,
                         ::testing::Values(ProgramCase{"Brivel", true}, ProgramCase{"BrivelSettings", false},
                                           ProgramCase{"BrivelConvert", false}),
                         [](const auto& info) { return std::string(info.param.program); });

// The colour (0xRRGGBB) of one pixel of the root window, as the screen shows it.
std::optional<std::uint32_t> ScreenPixel(xcb_connection_t* connection, int x, int y) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(x),
                                      static_cast<std::int16_t>(y), 1, 1, ~0u);
    std::unique_ptr<xcb_get_image_reply_t, decltype(&free)> reply(xcb_get_image_reply(connection, cookie, nullptr),
                                                                  &free);
    if (!reply || xcb_get_image_data_length(reply.get()) < 4) return std::nullopt;
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, xcb_get_image_data(reply.get()), 4);
    return pixel & 0xFFFFFFu;
}

// A large photo named on the command line reaches a real screen: at 100 % from its corner, its left
// part one colour and the rest another, each where the window shows it (the top rows come first while
// the rest decodes; the whole image then takes their place).
TEST(ViewerFirstPictureTest, ALargePhotoNamedOnTheCommandLineReachesTheScreen) {
    PrivateXServer server;
    if (server.display().empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    test::PrivateSettings settings;
    test::TempDir home;
    const std::string photo = home.File("photo.jpg");
    ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-size", "3000x2000", "xc:#8020a0", "-fill", "#20a040", "-draw",
                                                    "rectangle 600,0 2999,1999", photo}),
              0);
    Child program(test::ProgramFolder() + "/Brivel", {photo},
                  {"DISPLAY=" + server.display(), "XDG_CONFIG_HOME=" + settings.folder().string(),
                   "HOME=" + home.path().string()},
                  {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"});
    ASSERT_GT(program.pid(), 0);
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(server.display().c_str(), nullptr), &xcb_disconnect);
    ASSERT_EQ(xcb_connection_has_error(connection.get()), 0);
    const auto near = [](std::optional<std::uint32_t> pixel, std::uint32_t colour) {
        if (!pixel) return false;
        for (int shift : {0, 8, 16}) {
            const int a = static_cast<int>((*pixel >> shift) & 0xFF), b = static_cast<int>((colour >> shift) & 0xFF);
            if (a - b > 6 || b - a > 6) return false;
        }
        return true;
    };
    // Below the menus and the tool bar, left and right of the colours' border at column 600.
    const auto shown = [&] {
        return near(ScreenPixel(connection.get(), 300, 400), 0x8020a0) &&
               near(ScreenPixel(connection.get(), 900, 400), 0x20a040);
    };
    const auto deadline = Clock::now() + 60s;
    while (!shown() && program.Running() && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(shown()) << std::hex << ScreenPixel(connection.get(), 300, 400).value_or(0) << " "
                         << ScreenPixel(connection.get(), 900, 400).value_or(0);
    EXPECT_TRUE(program.Running());
}

// The nice value of one thread of a process (field 19 of its stat line), or nothing.
std::optional<int> NiceOf(pid_t pid, pid_t thread) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread) + "/stat");
    std::string line;
    if (!std::getline(file, line)) return std::nullopt;
    // The command name (field 2) may hold spaces; the fields after it start behind its closing ')'.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int number = 3; rest >> field; ++number)
        if (number == 19) return std::stoi(field);
    return std::nullopt;
}

std::optional<pid_t> ThreadNamed(pid_t pid, const std::string& name) {
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string text;
        std::getline(comm, text);
        if (text == name) return static_cast<pid_t>(std::stoi(task.path().filename().string()));
    }
    return std::nullopt;
}

TEST(ViewerPriorityTest, TheUserInterfaceThreadRunsAboveNormal) {
    rlimit limit{};
    const bool privileged = geteuid() == 0 || (getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur >= 22);
    if (!privileged) GTEST_SKIP() << "this test process may not raise a thread's priority";
    // The viewer inherits this thread's nice value, and raises itself only from the normal one: a
    // test run under `nice` starts it from 0 all the same.
    errno = 0;
    const int own = getpriority(PRIO_PROCESS, 0);
    if (own != 0 && setpriority(PRIO_PROCESS, 0, 0) != 0)
        GTEST_SKIP() << "could not start the viewer at nice 0";
    test::PrivateSettings settings;
    Child viewer(test::ProgramFolder() + "/Brivel", {test::SourceFolder() + "/samples/sample.webp"},
                 {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + settings.folder().string()}, {});
    if (own != 0) (void)setpriority(PRIO_PROCESS, 0, own);
    ASSERT_GT(viewer.pid(), 0);
    std::optional<int> nice;
    const auto deadline = Clock::now() + 60s;
    while (viewer.Running() && Clock::now() < deadline) {
        nice = NiceOf(viewer.pid(), viewer.pid());
        if (nice == kAboveNormalNice) break;
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(nice, kAboveNormalNice) << "the viewer's main thread was not raised";
    // The gamepad thread was started before the raise and keeps the normal priority.
    if (const auto joystick = ThreadNamed(viewer.pid(), "brivel-joystick"))
        EXPECT_EQ(NiceOf(viewer.pid(), *joystick), 0);
}

}  // namespace
}  // namespace brivel
