// From the start of a viewer to its picture on the screen: starts the program given after "--",
// watches the pixel at the centre of the X screen and prints, in milliseconds, when it first has the
// expected colour, with the program's peak resident memory (kB) at that moment. Then ends the program.
//
//   bench_first_picture RRGGBB TOLERANCE TIMEOUT_MS -- PROGRAM ARGUMENTS...
//
// Exit status 0 with "ms kB" on standard output, 1 when the colour never came.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Colour {
    int red = 0, green = 0, blue = 0;
};

bool Near(const Colour& a, const Colour& b, int tolerance) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

Colour CentrePixel(Display* display) {
    const Window root = DefaultRootWindow(display);
    const int x = DisplayWidth(display, DefaultScreen(display)) / 2;
    const int y = DisplayHeight(display, DefaultScreen(display)) / 2;
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return {};
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
            static_cast<int>(pixel & 0xFF)};
}

// VmHWM of the process, in kB; 0 when it cannot be read.
long PeakResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 6 || std::strcmp(argv[4], "--") != 0) {
        std::fputs("usage: bench_first_picture RRGGBB TOLERANCE TIMEOUT_MS -- PROGRAM ARGUMENTS...\n", stderr);
        return 2;
    }
    const unsigned long wanted = std::strtoul(argv[1], nullptr, 16);
    const Colour expected{static_cast<int>((wanted >> 16) & 0xFF), static_cast<int>((wanted >> 8) & 0xFF),
                          static_cast<int>(wanted & 0xFF)};
    const int tolerance = std::atoi(argv[2]);
    const auto timeout = std::chrono::milliseconds(std::atol(argv[3]));
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("bench_first_picture: no X display\n", stderr);
        return 2;
    }
    if (Near(CentrePixel(display), expected, tolerance)) {
        std::fputs("bench_first_picture: the screen shows the colour already\n", stderr);
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[5], argv + 5);
        _exit(127);
    }
    int status = 0;
    bool seen = false;
    long peakKb = 0;
    auto elapsed = std::chrono::steady_clock::duration{};
    while (std::chrono::steady_clock::now() - start < timeout) {
        if (Near(CentrePixel(display), expected, tolerance)) {
            elapsed = std::chrono::steady_clock::now() - start;
            peakKb = PeakResidentKb(child);
            seen = true;
            break;
        }
        if (waitpid(child, &status, WNOHANG) == child) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(child, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    XCloseDisplay(display);
    if (!seen) {
        std::fputs("bench_first_picture: the colour never came\n", stderr);
        return 1;
    }
    std::printf("%.1f %ld\n", std::chrono::duration<double, std::milli>(elapsed).count(), peakKb);
    return 0;
}
