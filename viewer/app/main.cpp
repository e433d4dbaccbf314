// Brivel: the image viewer, or one window-less job on one file.
#include "ColordProfile.h"
#include "CommandLine.h"
#include "DecodeSandbox.h"
#include "DecodeWorkers.h"
#include "DisplayColours.h"
#include "MainFrame.h"
#include "ProgramIcons.h"
#include "ProgramInfo.h"
#include "RemoteDecode.h"
#include "ScreenProfile.h"
#include "ThreadPriority.h"
#include "ViewerState.h"
#include "WindowlessModes.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool HasDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return true;  // offscreen, vnc, ... chosen explicitly
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// On Wayland the compositor publishes no profile; colord keeps one per output, so the frame's output
// is asked for, again whenever the frame moves to another output.
void FollowColordScreenProfile(brivel::CMainFrame& frame) {
    const auto read = [](QScreen* screen) {
        brivel::SetScreenProfile(screen ? brivel::ReadColordOutputProfile(screen->name()) : std::vector<std::uint8_t>());
    };
    read(frame.screen());
    if (QWindow* window = frame.windowHandle()) QObject::connect(window, &QWindow::screenChanged, &frame, read);
}

// Control characters of a path or switch shown on one line of standard error become "?".
std::string OneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return text;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace brivel;
    // The command line is read before any GUI object exists: the window-less modes must run on a
    // machine without a display.
    CommandLine line = ParseCommandTokens(TokensFromArgv(argc, argv));
    switch (DecideStart(line)) {
        case StartKind::Help:
            std::fputs(ViewerUsage().c_str(), stdout);
            return 0;
        case StartKind::Version:
            std::printf("Brivel %s\n", BrivelVersion());
            // Which walls the kernel lets the decode workers put up.
            std::printf("Image decoding: %s\n", DecodeSandboxSummary().c_str());
            return 0;
        case StartKind::UsageError:
            if (!line.unknownSwitches.empty())
                std::fprintf(stderr, "Brivel: unknown switch %s\n",
                             OneLine(line.unknownSwitches.front()).c_str());
            else
                std::fputs("Brivel: -thumbnail needs a SIZE of at least 1, an INPUT and an OUTPUT\n", stderr);
            std::fputs(ViewerUsage().c_str(), stderr);
            return 2;
        case StartKind::Windowless:
        case StartKind::Viewer:
            break;
    }
    if (IsWindowlessMode(line)) {
        // One file, no threads yet: a worker forked from here is cheaper than a zygote and a spare.
        ForkDecodeWorkersDirectly();
        // Standard output stays silent; a failure is one line on standard error and status 1.
        const WindowlessOutcome outcome = RunWindowlessMode(line);
        if (outcome.succeeded) return 0;
        std::fprintf(stderr, "Brivel: %s\n", OneLine(outcome.reason).c_str());
        return 1;
    }
    if (line.hasDrawLines) {
        PtrVector& list = DrawLinesList();
        for (int number : line.drawLines)
            if (!list.Append(number)) break;
    }
    if (!HasDisplay()) {
        std::fprintf(stderr,
                     "Brivel: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); the viewer needs "
                     "one. Window-less use: Brivel -convert INPUT OUTPUT\n");
        return 1;
    }

    // The decode workers come from a process forked now, while this one has no threads yet.
    StartDecodeWorkersEarly();
    // The named file decodes in a worker while Qt starts and the window is made.
    if (!line.inputPath.empty()) StartViewDecodeAhead(StripQuotes(line.inputPath), TheViewerState().zoom);
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brivel"));
    QApplication::setApplicationName(QStringLiteral("Brivel Viewer"));
    InstallProgramIcon();
    // A Wayland compositor takes the window's icon and name from the desktop entry this names.
    QGuiApplication::setDesktopFileName(QStringLiteral("brivel"));
    // Colour-managed images are shown in the screen's profile where the X11 server publishes one.
    const ScreenProfileSource profileSource = ScreenProfileSourceFor(QGuiApplication::platformName().toStdString());
    if (profileSource == ScreenProfileSource::X11RootWindow) SetScreenProfile(ReadX11ScreenProfile());

    if (!line.inputPath.empty() && IsTimestampInvalid(line.inputPath)) {
        QMessageBox::critical(nullptr, QStringLiteral("Brivel Viewer"), QStringLiteral("Invalid file timestamp"));
        return 0;
    }

    CMainFrame frame;
    // The frame has started its worker threads (animation clock, gamepad, prefetch) at the normal
    // priority; only this, the user-interface thread, is raised. Without the privilege it stays normal.
    (void)RaiseCallingThreadPriority();
    frame.ShowMaximizedOnScreen();
    if (profileSource == ScreenProfileSource::Colord) FollowColordScreenProfile(frame);
    // The window paints itself while the named file decodes; the picture follows.
    if (!line.inputPath.empty()) frame.OpenDocumentOnceShown(StripQuotes(line.inputPath));
    return application.exec();
}
