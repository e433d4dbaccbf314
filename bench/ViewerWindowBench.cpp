// The viewer window timed as a user meets it: a key press of Next until the next photo is painted,
// fitted to the screen (fullscreen), against the library decode plus the display scaling measured
// alone on the same files. Also takes the README screenshots.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-bench/bench/bench_viewer_window next FOLDER [ROUNDS]
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-bench/bench/bench_viewer_window shot PHOTO OUT_PREFIX
//   xvfb-run -a -s "-screen 0 1280x800x24" build-bench/bench/bench_viewer_window shot-properties PHOTO OUT
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-bench/bench/bench_viewer_window prefetch FOLDER [ROUNDS]
#include "ImageServices.h"
#include "JpegCodec.h"
#include "MainFrame.h"
#include "ScaleForDisplay.h"
#include "SettingsStore.h"
#include "ViewerState.h"
#include "ZoomMath.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace brivel;
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Settle(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

std::vector<std::string> JpegsIn(const QString& folder) {
    std::vector<std::string> files;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        files.push_back(QDir(folder).filePath(name).toStdString());
    return files;
}

int RunNext(const QString& folder, int rounds) {
    const std::vector<std::string> files = JpegsIn(folder);
    if (files.size() < 2) {
        std::fprintf(stderr, "need at least two .jpg files in %s\n", qPrintable(folder));
        return 1;
    }
    CMainFrame frame;
    frame.ShowMaximizedOnScreen();
    QApplication::setActiveWindow(&frame);
    Settle(500);
    frame.OpenDocument(files[0]);
    frame.RunCommand(4022);  // fullscreen: every step is fitted to the screen
    Settle(500);
    const QSize screen = frame.ScreenSize();
    std::printf("screen %dx%d, %zu files, %d rounds\n", screen.width(), screen.height(), files.size(), rounds);

    // Each round: one step in the window, then the same file decoded and scaled without the window,
    // so both see the same load on the shared machine.
    std::vector<double> window, decode, scale, display, paint, show, rest;
    std::vector<double> alone, aloneDecode, aloneScale;
    for (int i = 0; i < rounds; ++i) {
        auto start = Clock::now();
        QTest::keyClick(&frame, Qt::Key_Space);  // through the shortcut, the command and the repaint
        const double total = MsSince(start);
        const ShowTimings& t = frame.View()->LastTimings();
        window.push_back(total);
        decode.push_back(t.decodeUs / 1000.0);
        scale.push_back(t.scaleUs / 1000.0);
        display.push_back(t.displayUs / 1000.0);
        paint.push_back(t.paintUs / 1000.0);
        show.push_back(t.totalUs / 1000.0);
        rest.push_back(total - (t.decodeUs + t.scaleUs + t.displayUs + t.paintUs) / 1000.0);
        Settle(50);

        const std::string path = TheViewerState().currentPath;
        start = Clock::now();
        PixelImage image = LoadJpeg(path);
        const double d = MsSince(start);
        if (image.IsNull()) return 1;
        const float fit = FitFactor({kFitScreen, image.width, image.height, static_cast<double>(screen.width()),
                                     static_cast<double>(screen.height()), true, 0.97, 0.9});
        const ScaledSize size = ScaledSizeFor(image.width, image.height, fit);
        start = Clock::now();
        PixelImage scaled = ScaleForDisplay(image.pixels, image.width, image.height, size.width, size.height);
        const double sc = MsSince(start);
        FreeImage(scaled);
        FreeImage(image);
        aloneDecode.push_back(d);
        aloneScale.push_back(sc);
        alone.push_back(d + sc);
        Settle(50);
    }
    const QSize shown = frame.View()->DisplaySize();
    std::printf("display %dx%d\n", shown.width(), shown.height());
    std::printf("window  key->painted median %.1f ms (decode %.1f, scale %.1f, display image %.1f, paint %.1f, "
                "everything else %.1f; the view's own show %.1f)\n",
                Median(window), Median(decode), Median(scale), Median(display), Median(paint), Median(rest),
                Median(show));
    std::printf("alone   decode+scale median %.1f ms (decode %.1f, scale %.1f)\n", Median(alone),
                Median(aloneDecode), Median(aloneScale));
    std::printf("ratio   window / alone = %.3f\n", Median(window) / Median(alone));
    return 0;
}

// The resident memory now and its peak since the last reset, in megabytes (from /proc/self/status).
double StatusMegabytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
    return 0;
}

// Starts a new peak: writing 5 to clear_refs resets VmHWM to the present resident size.
void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void SetPrefetch(bool on) {
    WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "PrefetchImages", on ? "true" : "false");
}

// Lets the queued neighbour request run and the worker finish its work.
void WaitForPrefetch(CMainFrame& frame) {
    for (int quiet = 0; quiet < 3;) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        quiet = frame.Prefetch().Idle() ? quiet + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

struct StepRun {
    std::vector<double> ms;
    double peakMb = 0;
};

// `rounds` steps with Space. `pause` decides what happens between steps: settle, wait for the
// prefetch, or go on at once (only the posted events are handled, so the next step comes while the
// worker is busy).
enum class Pause { Settle, Prefetch, None };

StepRun Steps(CMainFrame& frame, int rounds, Pause pause) {
    StepRun run;
    ResetPeakMemory();
    for (int i = 0; i < rounds; ++i) {
        if (pause == Pause::Settle) Settle(300);
        if (pause == Pause::Prefetch) WaitForPrefetch(frame);
        if (pause == Pause::None) QApplication::processEvents();
        const auto start = Clock::now();
        QTest::keyClick(&frame, Qt::Key_Space);
        run.ms.push_back(MsSince(start));
    }
    run.peakMb = StatusMegabytes("VmHWM");
    return run;
}

int RunPrefetch(const QString& folder, int rounds) {
    const std::vector<std::string> files = JpegsIn(folder);
    if (files.size() < 4) {
        std::fprintf(stderr, "need at least four .jpg files in %s\n", qPrintable(folder));
        return 1;
    }
    SetPrefetch(false);
    CMainFrame frame;
    frame.ShowMaximizedOnScreen();
    QApplication::setActiveWindow(&frame);
    Settle(500);
    const double baseline = StatusMegabytes("VmRSS");
    frame.OpenDocument(files[0]);
    frame.RunCommand(4022);  // fullscreen: every step is fitted to the screen
    Settle(500);
    QTest::keyClick(&frame, Qt::Key_Space);  // the first step reads the folder
    Settle(300);
    const QSize screen = frame.ScreenSize();
    const PixelImage& shown = frame.View()->Pixels();
    const double imageMb = static_cast<double>(shown.PixelCount()) * 4 / (1024 * 1024);
    const double displayMb = static_cast<double>(frame.View()->DisplayImage().sizeInBytes()) / (1024 * 1024);
    std::printf("screen %dx%d, %zu files of %dx%d (%.1f MB a block, display image %.1f MB), %d rounds\n",
                screen.width(), screen.height(), files.size(), shown.width, shown.height, imageMb, displayMb,
                rounds);
    std::printf("Qt baseline (window shown, no image) %.1f MB resident\n", baseline);

    const StepRun off = Steps(frame, rounds, Pause::Settle);
    SetPrefetch(true);
    QTest::keyClick(&frame, Qt::Key_Space);  // the first step with the prefetch on asks for the neighbours
    const StepRun ready = Steps(frame, rounds, Pause::Prefetch);
    const StepRun outpaced = Steps(frame, rounds, Pause::None);
    WaitForPrefetch(frame);
    const PrefetchCache::Counters counters = frame.Prefetch().Stats();

    auto report = [&](const char* what, const StepRun& run) {
        std::printf("%-38s median %7.1f ms   peak %7.1f MB above the baseline\n", what, Median(run.ms),
                    run.peakMb - baseline);
    };
    report("prefetch off: Space to painted", off);
    report("prefetched: Space to painted", ready);
    report("outpaced (no pause): Space to painted", outpaced);
    std::printf("ratio prefetched / off = %.3f, outpaced / off = %.3f\n", Median(ready.ms) / Median(off.ms),
                Median(outpaced.ms) / Median(off.ms));
    std::printf("limit: shown + ahead + behind + their display images = %.1f MB\n",
                3 * (imageMb + displayMb));
    std::printf("prefetch: %d prepared, %d taken, %d waited for, %d cancelled, %d missed\n",
                counters.prepared, counters.hits, counters.waited, counters.cancelled, counters.misses);
    return 0;
}

void Capture(const QString& out) {
    Settle(800);
    QProcess::execute(QStringLiteral("/usr/bin/import"), {QStringLiteral("-window"), QStringLiteral("root"), out});
}

// A rubber band over the middle of the shown image, dragged with the mouse.
void DragSelection(CMainFrame& frame) {
    QWidget* port = frame.View()->viewport();
    const QSize shown = frame.View()->PaintedSize();
    const QPoint from(shown.width() / 4, shown.height() / 4);
    const QPoint to(shown.width() * 3 / 4, shown.height() * 2 / 3);
    QTest::mousePress(port, Qt::LeftButton, {}, from);
    QTest::mouseMove(port, (from + to) / 2);
    QTest::mouseMove(port, to);
    QTest::mouseRelease(port, Qt::LeftButton, {}, to);
}

int RunShots(const QString& photo, const QString& prefix) {
    CMainFrame frame;
    frame.ShowMaximizedOnScreen();
    QApplication::setActiveWindow(&frame);
    Settle(600);
    frame.OpenDocument(photo.toStdString());
    Capture(prefix + QStringLiteral("-100.png"));
    frame.RunCommand(4021);  // fit to screen
    Capture(prefix + QStringLiteral("-fitted.png"));
    DragSelection(frame);
    Capture(prefix + QStringLiteral("-selection.png"));
    frame.RunCommand(4022);  // fullscreen
    frame.RunCommand(4034);  // overlay: the name
    frame.RunCommand(4034);  // and the details
    Capture(prefix + QStringLiteral("-fullscreen-info.png"));
    return 0;
}

// The Properties dialog over the window, captured while it is open.
int RunPropertiesShot(const QString& photo, const QString& out) {
    CMainFrame frame;
    frame.ShowMaximizedOnScreen();
    QApplication::setActiveWindow(&frame);
    Settle(600);
    frame.OpenDocument(photo.toStdString());
    QTimer::singleShot(300, [&out] {
        Capture(out);
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->accept();
    });
    frame.RunCommand(cmd::Properties);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brivel"));
    QApplication::setApplicationName(QStringLiteral("Brivel Viewer"));
    const QStringList args = QApplication::arguments();
    if (args.size() >= 3 && args[1] == QStringLiteral("next"))
        return RunNext(args[2], args.size() >= 4 ? args[3].toInt() : 15);
    if (args.size() >= 4 && args[1] == QStringLiteral("shot")) return RunShots(args[2], args[3]);
    if (args.size() >= 3 && args[1] == QStringLiteral("prefetch"))
        return RunPrefetch(args[2], args.size() >= 4 ? args[3].toInt() : 15);
    if (args.size() >= 4 && args[1] == QStringLiteral("shot-properties")) return RunPropertiesShot(args[2], args[3]);
    std::fprintf(stderr,
                 "usage: bench_viewer_window next FOLDER [ROUNDS] | prefetch FOLDER [ROUNDS] | "
                 "shot PHOTO OUT_PREFIX | shot-properties PHOTO OUT\n");
    return 2;
}
