// Brivel: the image viewer, or one window-less job on one file.
#include "CommandLine.h"
#include "DisplayColours.h"
#include "MainFrame.h"
#include "ProgramIcons.h"
#include "ScreenProfile.h"
#include "ThreadPriority.h"
#include "WindowlessModes.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool HasDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return true;  // offscreen, vnc, ... chosen explicitly
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace brivel;
    // The command line is read before any GUI object exists: the window-less modes must run on a
    // machine without a display.
    CommandLine line = ParseCommandTokens(TokensFromArgv(argc, argv));
    if (IsWindowlessMode(line)) {
        // Standard output stays silent; a failure is one line on standard error and status 1.
        const WindowlessOutcome outcome = RunWindowlessMode(line);
        if (outcome.succeeded) return 0;
        std::string reason = outcome.reason;
        for (char& c : reason)
            if (static_cast<unsigned char>(c) < 0x20) c = '?';  // a path with a line break stays one line
        std::fprintf(stderr, "Brivel: %s\n", reason.c_str());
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

    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brivel"));
    QApplication::setApplicationName(QStringLiteral("Brivel Viewer"));
    InstallProgramIcon();
    // Colour-managed images are shown in the screen's profile where the X11 server publishes one.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) SetScreenProfile(ReadX11ScreenProfile());

    if (!line.inputPath.empty() && IsTimestampInvalid(line.inputPath)) {
        QMessageBox::critical(nullptr, QStringLiteral("Brivel Viewer"), QStringLiteral("Invalid file timestamp"));
        return 0;
    }

    CMainFrame frame;
    // The frame has started its worker threads (animation clock, gamepad, prefetch) at the normal
    // priority; only this, the user-interface thread, is raised. Without the privilege it stays normal.
    (void)RaiseCallingThreadPriority();
    frame.ShowMaximizedOnScreen();
    if (!line.inputPath.empty()) frame.OpenDocument(StripQuotes(line.inputPath));
    return application.exec();
}
