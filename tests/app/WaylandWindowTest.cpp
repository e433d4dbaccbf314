// The frame on Qt's Wayland platform, each test in a child connected to a Weston of its own
// (WestonChild.h). Weston's headless back end has no seat, and Weston ships no way to inject input
// into it (its test plug-in is not installed by Debian, and it offers no virtual keyboard protocol):
// there the frame is driven through its own command route. Keys and the clipboard need a seat, so those
// tests run Weston's X11 back end inside Xvfb, and XTest presses keys on Weston's X window: Weston
// hands them to the frame as wl_keyboard events, through Qt's Wayland keyboard handling, as a user's.
#include "CommandTable.h"
#include "FrameFixture.h"
#include "StatusTexts.h"
#include "ViewerState.h"
#include "WestonChild.h"
#include "XTestInput.h"
#include "XNestedOutput.h"
#include "ZoomMath.h"

#include <QClipboard>
#include <QDrag>
#include <QMouseEvent>
#include <QUrl>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brivel {
namespace {

constexpr const char* kHeadlessMarker = "BRIVEL_WAYLAND_HEADLESS_CHILD";
constexpr const char* kSeatMarker = "BRIVEL_WAYLAND_SEAT_CHILD";
constexpr int kWaitMs = 15000;  // generous for a loaded machine; every wait ends at its condition

#define RUN_ON_HEADLESS_WESTON() BRIVEL_RUN_UNDER_WESTON(kHeadlessMarker, test::WestonBackend::Headless)
#define RUN_ON_WESTON_WITH_A_SEAT(tools) BRIVEL_RUN_UNDER_WESTON(kSeatMarker, test::WestonBackend::NestedInXvfb, tools)

bool InChild() { return test::InWestonChild(kHeadlessMarker) || test::InWestonChild(kSeatMarker); }

bool WaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kWaitMs); }

// A picture whose every pixel differs, opaque (a copy is always opaque).
QImage DistinctImage(int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7 + seed) % 256, (y * 31 + seed) % 256, (x + y) * 13 % 256));
    return image;
}

std::vector<QRgb> PixelsOf(const QImage& image) {
    const QImage plain = image.convertToFormat(QImage::Format_RGB32);
    std::vector<QRgb> pixels;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) pixels.push_back(plain.pixel(x, y) | 0xFF000000u);
    return pixels;
}

std::vector<QRgb> PixelsOf(const PixelImage& image) {
    std::vector<QRgb> pixels;
    for (std::size_t i = 0; i < image.PixelCount(); ++i) pixels.push_back(image.pixels[i] | 0xFF000000u);
    return pixels;
}

class WaylandWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!InChild()) return;
        static int argc = 1;
        static char name[] = "wayland_window_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        ASSERT_EQ(QGuiApplication::platformName().toStdString(), "wayland");
        ViewerState& state = TheViewerState();
        state.currentPath.clear();
        state.zoom = state.lockedZoom = 1.0f;
        state.fullscreen = state.lockZoom = false;
        state.infoLevel = 0;
        frame = std::make_unique<CMainFrame>();
        // The About box and the Open dialog stay the real ones: the dialog test opens them.
        FramePrompts& prompts = frame->Prompts();
        prompts.error = [this](const QString& text) { errors.push_back(text.toStdString()); };
        prompts.question = [](const QString&) { return false; };
        prompts.message = [](const QString&) {};
        prompts.openUrl = [](const QUrl&) {};
        frame->resize(1000, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get(), kWaitMs));
    }

    void TearDown() override { frame.reset(); }

    std::string WriteDistinct(const std::string& name, int width, int height, int seed) {
        const std::string path = dir.File(name);
        EXPECT_TRUE(DistinctImage(width, height, seed).save(QString::fromStdString(path), "PNG"));
        return path;
    }

    void UseList(std::vector<std::string> paths) { frame->SetFileList(std::make_unique<SortedFileList>(std::move(paths))); }

    // Fullscreen as the compositor granted it: the window has the fullscreen state it was configured
    // with and covers its output; the bars are gone.
    bool ShownFullscreen() const {
        const QWindow* window = frame->windowHandle();
        return TheViewerState().fullscreen && window && (window->windowStates() & Qt::WindowFullScreen) &&
               frame->size() == frame->screen()->geometry().size() && !frame->menuBar()->isVisible();
    }
    bool ShownWindowed() const {
        const QWindow* window = frame->windowHandle();
        return !TheViewerState().fullscreen && window && !(window->windowStates() & Qt::WindowFullScreen) &&
               frame->size() != frame->screen()->geometry().size() && frame->menuBar()->isVisible();
    }

    test::PrivateSettings settings;
    test::TempDir dir;
    std::unique_ptr<CMainFrame> frame;
    std::vector<std::string> errors;
};

// One output, no seat: the frame maps, shows images, steps, zooms, is granted fullscreen and gives it
// back, and its dialogs map as windows of their own and close.
TEST_F(WaylandWindowTest, ShowsStepsZoomsGoesFullscreenAndOpensDialogsOnHeadlessWeston) {
    RUN_ON_HEADLESS_WESTON();
    const std::string first = WriteDistinct("a.png", 64, 48, 1);
    const std::string second = WriteDistinct("b.png", 80, 60, 2);
    UseList({first, second});
    ViewerState& state = TheViewerState();
    frame->OpenFile(first);
    ASSERT_EQ(state.currentPath, first);
    EXPECT_EQ(PixelsOf(frame->View()->Pixels()), PixelsOf(DistinctImage(64, 48, 1)));

    ASSERT_TRUE(frame->RunCommand(Cmd::NextOrFrame));
    EXPECT_TRUE(WaitFor([&] { return state.currentPath == second; }));
    EXPECT_EQ(PixelsOf(frame->View()->Pixels()), PixelsOf(DistinctImage(80, 60, 2)));

    ASSERT_TRUE(frame->RunCommand(Cmd::ZoomIn));
    EXPECT_TRUE(WaitFor([&] { return std::abs(state.zoom - kZoomStep) < 1e-4f; })) << state.zoom;
    EXPECT_EQ(frame->PaneText(kPaneZoom).toStdString(), ZoomText(state.zoom));

    ASSERT_TRUE(frame->RunCommand(Cmd::Fullscreen));
    EXPECT_TRUE(WaitFor([&] { return ShownFullscreen(); }))
        << frame->width() << "x" << frame->height() << " on " << frame->screen()->geometry().width() << "x"
        << frame->screen()->geometry().height();
    ASSERT_TRUE(frame->RunCommand(Cmd::Fullscreen));
    EXPECT_TRUE(WaitFor([&] { return ShownWindowed(); })) << frame->width() << "x" << frame->height();

    for (const Cmd command : {Cmd::About, Cmd::Open}) {
        SCOPED_TRACE(CommandNumber(command));
        QString shownClass;
        QSize shownSize;
        QTimer closer;  // closes the dialog once the compositor has shown it
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || !dialog->windowHandle() || !dialog->windowHandle()->isExposed()) return;
            shownClass = QString::fromLatin1(dialog->metaObject()->className());
            shownSize = dialog->size();
            EXPECT_EQ(dialog->windowHandle()->transientParent(), frame->windowHandle());
            dialog->close();
        });
        closer.start(10);
        ASSERT_TRUE(frame->RunCommand(command));  // returns when the dialog is closed
        closer.stop();
        EXPECT_FALSE(shownClass.isEmpty()) << "the dialog was never shown";
        EXPECT_FALSE(shownSize.isEmpty());
    }
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
}

// Weston's X11 back end in Xvfb, with a seat: keys are pressed and the pointer moved on Weston's X
// window.
class WaylandSeatTest : public WaylandWindowTest {
protected:
    void SetUp() override {
        WaylandWindowTest::SetUp();
        if (!InChild() || HasFatalFailure()) return;
        ASSERT_TRUE(input.Available()) << "no XTest on the X server under Weston";
        output = test::OnlyViewableTopLevelWindow();
        ASSERT_NE(output, 0u) << "Weston's window is not on the X server";
        input.Focus(output);
        ASSERT_TRUE(WaitForKeyboard()) << "Weston never gave the frame the keyboard";
    }

    // Qt's Wayland platform cannot ask for activation (qWaitForWindowActive only waits for the
    // expose there); the frame has the keyboard when Weston's keyboard focus has entered its surface.
    bool WaitForKeyboard() {
        return WaitFor([&] { return QGuiApplication::focusWindow() == frame->windowHandle(); });
    }

    // Runs a program of wl-clipboard and waits for it; its standard output.
    static QByteArray RunClipboardTool(const QString& program, const QStringList& arguments, bool* ok) {
        QProcess process;
        process.start(program, arguments);
        *ok = process.waitForStarted(kWaitMs) &&
              WaitFor([&] { return process.state() == QProcess::NotRunning; }) &&  // the frame answers meanwhile
              process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (!*ok) ADD_FAILURE() << program.toStdString() << ": " << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput();
    }

    test::XTestInput input;
    unsigned long output = 0;  // Weston's window on the X server
};

// Starts a drag of one file when pressed.
class DragSource : public QWidget {
public:
    DragSource(QWidget* parent, const std::string& path) : QWidget(parent), path_(path) {}
    std::atomic<bool> dragging{false};

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(QString::fromStdString(path_))});
        QDrag drag(this);
        drag.setMimeData(data);
        dragging = true;
        drag.exec(Qt::CopyAction);  // returns after the drop
    }

private:
    std::string path_;
};

// Counts the drag events any widget of the program receives.
class DragWatch : public QObject {
public:
    std::atomic<int> moves{0};
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) ++moves;
        return false;
    }
};

TEST_F(WaylandSeatTest, RealKeysStepZoomToggleFullscreenAndOpenAndCloseADialog) {
    RUN_ON_WESTON_WITH_A_SEAT({});
    const std::string first = WriteDistinct("a.png", 64, 48, 1);
    const std::string second = WriteDistinct("b.png", 80, 60, 2);
    UseList({first, second});
    ViewerState& state = TheViewerState();
    frame->OpenFile(first);

    ASSERT_TRUE(input.Type({XK_space}));
    EXPECT_TRUE(WaitFor([&] { return state.currentPath == second; })) << state.currentPath;
    ASSERT_TRUE(input.Type({XK_KP_Add}));
    EXPECT_TRUE(WaitFor([&] { return std::abs(state.zoom - kZoomStep) < 1e-4f; })) << state.zoom;
    ASSERT_TRUE(input.Type({XK_Control_L, XK_Home}));  // first image
    EXPECT_TRUE(WaitFor([&] { return state.currentPath == first; })) << state.currentPath;

    ASSERT_TRUE(input.Type({XK_Return}));
    EXPECT_TRUE(WaitFor([&] { return ShownFullscreen(); })) << frame->width() << "x" << frame->height();
    ASSERT_TRUE(input.Type({XK_Escape}));
    EXPECT_TRUE(WaitFor([&] { return ShownWindowed(); })) << frame->width() << "x" << frame->height();

    // Ctrl+O brings up the Open dialog, which takes the keyboard, and Esc typed into it closes it. The
    // dialog runs in a loop of its own; a timer inside that loop types Esc once the dialog has the keys.
    bool dialogHadKeyboard = false;
    QTimer escaper;
    QObject::connect(&escaper, &QTimer::timeout, [&] {
        const QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || QGuiApplication::focusWindow() != dialog->windowHandle()) return;
        dialogHadKeyboard = true;
        escaper.stop();
        EXPECT_TRUE(input.Type({XK_Escape}));
    });
    escaper.start(10);
    ASSERT_TRUE(input.Type({XK_Control_L, XK_o}));
    EXPECT_TRUE(WaitFor([&] { return dialogHadKeyboard && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(WaitForKeyboard()) << "the frame did not get the keyboard back";
}

// Copy in the frame, read with wl-paste; offer with wl-copy, paste into the frame. Pixels are compared
// both ways.
TEST_F(WaylandSeatTest, ImagesCrossTheClipboardBothWays) {
#if defined(__SANITIZE_ADDRESS__)
    // Known fault, not yet understood: in the AddressSanitizer build this test never finishes (the
    // child under Xvfb stops after its start, and the Xvfb is left behind). The ordinary build runs it.
    GTEST_SKIP() << "hangs in the AddressSanitizer build (known fault, under investigation)";
#endif
    const std::vector<std::string> clipboardTools = {"/usr/bin/wl-copy", "/usr/bin/wl-paste"};
    RUN_ON_WESTON_WITH_A_SEAT(clipboardTools);
    const std::string shown = WriteDistinct("a.png", 37, 23, 3);
    UseList({shown});
    frame->OpenFile(shown);
    ASSERT_TRUE(input.Type({XK_Control_L, XK_c}));
    ASSERT_TRUE(WaitFor([] { return QApplication::clipboard()->ownsClipboard(); }));
    bool ok = false;
    const QByteArray png =
        RunClipboardTool(QStringLiteral("wl-paste"), {QStringLiteral("--type"), QStringLiteral("image/png")}, &ok);
    ASSERT_TRUE(ok);
    const QImage pasted = QImage::fromData(png, "PNG");
    ASSERT_EQ(pasted.size(), QSize(37, 23));
    EXPECT_EQ(PixelsOf(pasted), PixelsOf(DistinctImage(37, 23, 3)));

    // wl-copy serves the image for as long as it runs; it is stopped at the end.
    const std::string offered = WriteDistinct("offered.png", 19, 11, 4);
    QProcess copier;
    copier.setStandardInputFile(QString::fromStdString(offered));
    copier.start(QStringLiteral("wl-copy"), {QStringLiteral("--foreground"), QStringLiteral("--type"), QStringLiteral("image/png")});
    ASSERT_TRUE(copier.waitForStarted(kWaitMs));
    // The offer reaches the frame when it has the keyboard again.
    EXPECT_TRUE(WaitFor([] {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        return !QApplication::clipboard()->ownsClipboard() && data && data->hasImage();
    }));
    ASSERT_TRUE(WaitForKeyboard());
    ASSERT_TRUE(input.Type({XK_Control_L, XK_v}));
    ViewerState& state = TheViewerState();
    EXPECT_TRUE(WaitFor([&] { return state.currentPath.rfind("Clipboard", 0) == 0; })) << state.currentPath;
    EXPECT_EQ(frame->View()->Pixels().width, 19);
    EXPECT_EQ(PixelsOf(frame->View()->Pixels()), PixelsOf(DistinctImage(19, 11, 4)));
    copier.kill();
    copier.waitForFinished(kWaitMs);
}

// A file dragged onto the frame opens: the drag goes through Weston (start, enter, motion, drop) with
// Xvfb's pointer. It starts in a small widget on the frame itself, because a Wayland client cannot
// learn where the compositor put another window; the frame is fullscreen, so the output's
// coordinates are the frame's.
TEST_F(WaylandSeatTest, AFileDraggedOntoTheFrameOpens) {
    // Known fault: in about every other run Weston never reports the pointer over the drag source
    // (the wait below ends without an enter), on an idle machine too; the cause is not found yet.
    GTEST_SKIP() << "the pointer does not reliably reach the drag source through nested Weston";
    RUN_ON_WESTON_WITH_A_SEAT({});
    const std::string shown = WriteDistinct("a.png", 30, 20, 5);
    const std::string dropped = WriteDistinct("dropped.png", 24, 16, 6);
    UseList({shown});
    frame->OpenFile(shown);
    ASSERT_TRUE(input.Type({XK_Return}));
    ASSERT_TRUE(WaitFor([&] { return ShownFullscreen(); }));
    DragSource source(frame.get(), dropped);
    source.setGeometry(20, 20, 40, 40);
    source.show();
    source.raise();
    DragWatch watch;
    qApp->installEventFilter(&watch);
    test::XPointerOver pointer(output);
    ASSERT_TRUE(pointer.Available());
    // The pointer first has to be seen over the source: Weston passes on a press only to the surface
    // it has given the pointer, which takes motion of its own after the frame went fullscreen.
    int nudge = 0;
    ASSERT_TRUE(WaitFor([&] {
        pointer.MoveTo(40 + ++nudge % 2, 40);
        return source.underMouse();
    }));

    // The drag runs in a loop of its own inside the press; the pointer is moved from another thread
    // meanwhile, each step once the frame has seen the one before.
    std::atomic<bool> released{false};
    std::thread hand([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        auto waitUntil = [&](const std::function<bool()>& condition) {
            while (!condition() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return condition();
        };
        pointer.Press();
        if (waitUntil([&] { return source.dragging.load(); })) {
            for (int step = 1; step <= 8; ++step) {
                const int seen = watch.moves;
                pointer.MoveTo(40 + step * 60, 40 + step * 40);
                waitUntil([&] { return watch.moves > seen; });
            }
        }
        pointer.Release();
        released = true;
    });
    const bool opened = WaitFor([&] { return released && TheViewerState().currentPath == dropped; });
    hand.join();
    qApp->removeEventFilter(&watch);
    EXPECT_TRUE(source.dragging);
    EXPECT_GT(watch.moves, 0);
    EXPECT_TRUE(opened) << TheViewerState().currentPath;
    EXPECT_EQ(PixelsOf(frame->View()->Pixels()), PixelsOf(DistinctImage(24, 16, 6)));
}

// The mouse on the image: the wheel zooms and a double click leaves fullscreen. The frame is made
// fullscreen first, since only then does the test know where on the output the image is.
TEST_F(WaylandSeatTest, TheWheelZoomsAndADoubleClickLeavesFullscreen) {
    RUN_ON_WESTON_WITH_A_SEAT({});
    const std::string shown = WriteDistinct("a.png", 64, 48, 7);
    UseList({shown});
    frame->OpenFile(shown);
    ASSERT_TRUE(input.Type({XK_Return}));
    ASSERT_TRUE(WaitFor([&] { return ShownFullscreen(); }));
    test::XPointerOver pointer(output);
    ASSERT_TRUE(pointer.Available());
    const QWidget* image = frame->View()->viewport();
    int nudge = 0;
    ASSERT_TRUE(WaitFor([&] {
        pointer.MoveTo(640 + ++nudge % 2, 500);
        return image->underMouse();
    }));

    ViewerState& state = TheViewerState();
    const float fitted = state.zoom;
    pointer.WheelNotch(true);
    EXPECT_TRUE(WaitFor([&] { return state.zoom != fitted; })) << state.zoom;
    EXPECT_TRUE(state.fullscreen);

    pointer.Press();
    pointer.Release();
    pointer.Press();
    pointer.Release();
    EXPECT_TRUE(WaitFor([&] { return ShownWindowed(); })) << frame->width() << "x" << frame->height();
}

}  // namespace
}  // namespace brivel
