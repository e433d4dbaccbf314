// The viewer window timed as a user meets it: a key press of Next until the next photo is painted,
// fitted to the screen (fullscreen), against the library decode plus the display scaling measured
// alone on the same files; every edit command from its key (or menu item) until the edited image is
// painted, against the edit library's operation plus the display scaling alone. Also takes the
// README screenshots.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-bench/bench/bench_viewer_window next FOLDER [ROUNDS]
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-bench/bench/bench_viewer_window edit PHOTO OTHER [N] [RE]
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-bench/bench/bench_viewer_window shot PHOTO OUT_PREFIX
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-bench/bench/bench_viewer_window resampleshot PHOTO OUT
//   xvfb-run -a -s "-screen 0 1280x800x24" build-bench/bench/bench_viewer_window shot-properties PHOTO OUT
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-bench/bench/bench_viewer_window prefetch FOLDER [ROUNDS]
// (edit: N rounds, 5 by default; RE a regular expression that picks commands by name.)
#include "BenchMedian.h"
#include "CommandTable.h"
#include "Dither.h"
#include "Drawing.h"
#include "Filters.h"
#include "GeneralImageLoader.h"
#include "Geometry.h"
#include "ImageServices.h"
#include "JpegCodec.h"
#include "MainFrame.h"
#include "ProgramIcons.h"
#include "Resample.h"
#include "ResampleCommand.h"
#include "ScaleForDisplay.h"
#include "SettingsStore.h"
#include "Transparency.h"
#include "ViewerState.h"
#include "ZoomMath.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace brivel;
using Clock = std::chrono::steady_clock;

using bench::Median;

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

void SetPrefetch(bool on);

// `fullscreen`: every step fitted to the screen; otherwise windowed at 100 % from the corner.
// `prefetchOff`: every step decodes while the user waits.
int RunNext(const QString& folder, int rounds, bool fullscreen, bool prefetchOff) {
    const std::vector<std::string> files = JpegsIn(folder);
    if (files.size() < 2) {
        std::fprintf(stderr, "need at least two .jpg files in %s\n", qPrintable(folder));
        return 1;
    }
    if (prefetchOff) SetPrefetch(false);
    CMainFrame frame;
    frame.ShowMaximizedOnScreen();
    QApplication::setActiveWindow(&frame);
    Settle(500);
    frame.OpenDocument(files[0]);
    if (fullscreen) frame.RunCommand(Cmd::Fullscreen);  // every step is fitted to the screen
    Settle(500);
    const QSize screen = frame.ScreenSize();
    std::printf("screen %dx%d, %zu files, %d rounds\n", screen.width(), screen.height(), files.size(), rounds);

    // Each round: one step in the window, then the same file decoded and scaled without the window,
    // so both see the same load on the shared machine.
    std::vector<double> window, decode, scale, display, paint, show, rest, early;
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
        if (t.earlyUs > 0) early.push_back(t.earlyUs / 1000.0);
        Settle(50);

        const std::string path = TheViewerState().currentPath;
        start = Clock::now();
        PixelImage image = LoadJpeg(path).image;
        const double d = MsSince(start);
        if (image.IsNull()) return 1;
        double sc = 0;
        if (fullscreen) {
            const float fit = FitFactor({kFitScreen, image.width, image.height, static_cast<double>(screen.width()),
                                         static_cast<double>(screen.height()), true, 0.97, 0.9});
            const ScaledSize size = ScaledSizeFor(image.width, image.height, fit);
            start = Clock::now();
            PixelImage scaled = ScaleForDisplay(image.pixels, image.width, image.height, size.width, size.height);
            sc = MsSince(start);
            FreeImage(scaled);
        }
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
    if (!early.empty()) std::printf("window  key->first look painted median %.1f ms (%zu of %d steps)\n", Median(early), early.size(), rounds);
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
    frame.RunCommand(Cmd::Fullscreen);  // fullscreen: every step is fitted to the screen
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

// ---- Edit commands ----

// A command as the user gives it, with the same work done by the edit library alone.
struct EditCase {
    const char* name;
    Cmd id;
    Qt::Key key;  // Qt::Key_unknown: through its menu item
    Qt::KeyboardModifiers modifiers;
    bool selection;  // needs the centre half of the image selected
    std::function<EditResult(PixelImage&)> alone;
};

const ImageRect& CentreHalf(const PixelImage& image) {
    static ImageRect rect;
    rect = {image.width / 4, image.height / 4, image.width * 3 / 4, image.height * 3 / 4};
    return rect;
}

std::vector<EditCase> EditCases(const std::string& other) {
    const ImageFileLoader load = GeneralImageLoader();
    using K = Qt::Key;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    auto dither = [](DitherMethod method) { return [method](PixelImage& i) { return Dither(i, method); }; };
    return {
        {"Rotate Left", Cmd::RotateLeft, K::Key_L, none, false,
         [](PixelImage& i) { return RotateQuarterTurn(i, false); }},
        {"Rotate Right", Cmd::RotateRight, K::Key_R, none, false,
         [](PixelImage& i) { return RotateQuarterTurn(i, true); }},
        {"Upside Down", Cmd::UpsideDown, K::Key_U, none, false, TurnUpsideDown},
        {"Vertical Flip", Cmd::FlipVertical, K::Key_V, none, false, FlipVertical},
        {"Horizontal Flip", Cmd::FlipHorizontal, K::Key_H, none, false, FlipHorizontal},
        {"Left Right Swap", Cmd::LeftRightSwap, K::Key_unknown, none, false, SwapHalves},
        {"Crop", Cmd::Crop, K::Key_Y, Qt::ControlModifier, true,
         [](PixelImage& i) { return CropImage(i, CentreHalf(i)); }},
        {"Join Right", Cmd::JoinRight, K::Key_unknown, none, false,
         [other, load](PixelImage& i) {
             const char* message = nullptr;
             return JoinImageFiles(i, {other}, JoinSide::Right, load, &message);
         }},
        {"Resample to 50 %", Cmd::Resample, K::Key_R, Qt::ControlModifier, false,
         [](PixelImage& i) {
             return ResampleCommand(i, {i.width / 2, i.height / 2, false, true});
         }},
        {"Sharpen", Cmd::Sharpen, K::Key_unknown, none, false, [](PixelImage& i) { return Sharpen(i); }},
        {"Sharpen More", Cmd::SharpenMore, K::Key_unknown, none, false,
         [](PixelImage& i) { return SharpenMore(i); }},
        {"Soften", Cmd::Soften, K::Key_unknown, none, false, [](PixelImage& i) { return Soften(i); }},
        {"Blur", Cmd::Blur, K::Key_unknown, none, false, [](PixelImage& i) { return Blur(i); }},
        {"Pixelate", Cmd::Pixelate, K::Key_X, none, true,
         [](PixelImage& i) { return Pixelate(i, CentreHalf(i)); }},
        {"Outline Image", Cmd::Outline, K::Key_O, none, false, OutlineFrame},
        {"Negative", Cmd::Negative, K::Key_unknown, none, false, [](PixelImage& i) { return Negative(i); }},
        {"Grayscale", Cmd::Grayscale, K::Key_unknown, none, false,
         [](PixelImage& i) { return Grayscale(i); }},
        {"Black and White", Cmd::BlackAndWhite, K::Key_unknown, none, false,
         [](PixelImage& i) { return BlackAndWhite(i); }},
        {"Floyd-Steinberg", Cmd::FloydSteinberg, K::Key_unknown, none, false,
         dither(DitherMethod::FloydSteinberg)},
        {"Ordered", Cmd::OrderedDither, K::Key_unknown, none, false, dither(DitherMethod::Ordered)},
        {"Burkes", Cmd::Burkes, K::Key_unknown, none, false, dither(DitherMethod::Burkes)},
        {"Stucki", Cmd::Stucki, K::Key_unknown, none, false, dither(DitherMethod::Stucki)},
        {"Threshold", Cmd::ThresholdDither, K::Key_unknown, none, false, dither(DitherMethod::Threshold)},
        {"Toggle Transparency", Cmd::ToggleTransparency, K::Key_T, none, false, ToggleTransparency},
        {"View Transparency Only", Cmd::ViewTransparencyOnly, K::Key_unknown, none, false,
         [](PixelImage& i) { return ShowAlphaLayer(i); }},
        {"Remove Transparency*", Cmd::RemoveTransparency, K::Key_unknown, none, false,
         [](PixelImage& i) { return RemoveTransparency(i, true); }},
        {"Set To Background*", Cmd::SetToBackground, K::Key_unknown, none, false,
         [](PixelImage& i) { return SetBackgroundTransparent(i); }},
        {"Fill From Background*", Cmd::FillFromBackground, K::Key_unknown, none, false,
         [](PixelImage& i) { return FillFromBackground(i); }},
        {"Load From Image*", Cmd::LoadTransparency, K::Key_unknown, none, false,
         [other, load](PixelImage& i) {
             const char* message = nullptr;
             return LoadAlphaFromFile(i, other.c_str(), load, &message);
         }},
        {"Rounded Corners", Cmd::RoundedCorners, K::Key_unknown, none, false,
         [](PixelImage& i) { return RoundCorners(i); }},
        {"Ellipse", Cmd::Ellipse, K::Key_E, none, true,
         [](PixelImage& i) { return DrawEllipseInSelection(i, CentreHalf(i)); }},
        {"Rectangle", Cmd::Rectangle, K::Key_unknown, none, true,
         [](PixelImage& i) { return DrawRectangleInSelection(i, CentreHalf(i)); }},
        {"Box", Cmd::Box, K::Key_B, none, true,
         [](PixelImage& i) { return FillBoxInSelection(i, CentreHalf(i)); }},
        {"Add Borders", Cmd::AddBorders, K::Key_unknown, none, false,
         [](PixelImage& i) { return AddBorders(i, 40, 40, 40, 40, 0xFFFFFF); }},
    };
}

// The display scaling the view does for an image at this zoom, alone.
double ScaleAlone(const PixelImage& image, float zoom) {
    const ScaleMethod method = ChooseScaleMethod(zoom, false);
    if (method == ScaleMethod::None) return 0;
    bool fits = false;
    const ScaledSize size = ScaledSizeFor(image.width, image.height, zoom, &fits);
    if (!fits) return 0;
    const auto start = Clock::now();
    PixelImage scaled =
        method == ScaleMethod::Nearest
            ? ResizeNearest(image.pixels, image.width, image.height, size.width, size.height)
            : ScaleForDisplay(image.pixels, image.width, image.height, size.width, size.height);
    const double ms = MsSince(start);
    FreeImage(scaled);
    return ms;
}

// Fresh blocks of this size are backed by huge pages, whose first touch is cheap when the kernel has
// whole free 2 MiB pages at hand and slow when it must compact memory first. Freeing a few touched
// blocks just before each side is timed gives both sides the same supply.
void WarmHugePages(int width, int height) {
    std::vector<Pixel*> blocks;
    for (int i = 0; i < 3; ++i) {
        Pixel* block = AllocatePixels(width, height);
        if (!block) break;
        std::memset(block, 0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        blocks.push_back(block);
    }
    for (Pixel* block : blocks) FreePixels(block);
}

// Answers the two dialogs of the edit commands at once as the alone side does (half the size with
// the boxes' defaults; borders of 40 in white), noting when OK was clicked.
void AnswerDialogSoon(Clock::time_point& okAt) {
    QTimer::singleShot(0, [&okAt] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (dialog->objectName() == QStringLiteral("CResampleDlg")) {
            auto* width = dialog->findChild<QLineEdit*>(QStringLiteral("width"));
            dialog->findChild<QCheckBox*>(QStringLiteral("keepAspectRatio"))->setChecked(true);
            dialog->findChild<QCheckBox*>(QStringLiteral("sharpen"))->setChecked(true);
            dialog->findChild<QCheckBox*>(QStringLiteral("useResize"))->setChecked(false);
            width->setText(QString::number(width->text().toInt() / 2));
        } else {
            for (const char* side : {"top", "left", "right", "bottom"})
                dialog->findChild<QLineEdit*>(QString::fromLatin1(side))->setText(QStringLiteral("40"));
            dialog->findChild<QLineEdit*>(QStringLiteral("colour"))->setText(QStringLiteral("#FFFFFF"));
        }
        okAt = Clock::now();
        dialog->findChild<QPushButton*>(QStringLiteral("ok"))->click();
    });
}

int RunEdits(const QString& photo, const QString& other, int rounds, const QString& filter) {
    CMainFrame frame;
    frame.ShowMaximizedOnScreen();
    QApplication::setActiveWindow(&frame);
    Settle(500);
    frame.Prompts().openFiles = [other](const QStringList&, const QString&, bool) {
        return QStringList{other};
    };
    frame.OpenDocument(photo.toStdString());
    ViewerState& state = TheViewerState();
    std::printf(
        "image %dx%d, screen %dx%d, %d rounds; window = key or menu item to painted, fitted to the "
        "screen; alone = the edit library's operation + the display scaling\n",
        frame.View()->Pixels().width, frame.View()->Pixels().height, frame.ScreenSize().width(),
        frame.ScreenSize().height(), rounds);
    if (std::getenv("BRIVEL_BENCH_PROBE")) {
        for (int i = 0; i < 5; ++i) {
            auto t0 = Clock::now();
            (void)frame.CurrentContext(false);
            const double context = MsSince(t0);
            t0 = Clock::now();
            frame.RefreshCommandStates();
            const double refresh = MsSince(t0);
            t0 = Clock::now();
            QApplication::setOverrideCursor(Qt::WaitCursor);
            QApplication::restoreOverrideCursor();
            const double cursor = MsSince(t0);
            t0 = Clock::now();
            frame.View()->viewport()->repaint();
            const double paint = MsSince(t0);
            t0 = Clock::now();
            QTest::keyClick(&frame, Qt::Key_F12);  // bound to the command that does nothing
            const double key = MsSince(t0);
            std::printf("probe: context %.2f refresh %.2f cursor %.2f repaint %.2f no-op key %.2f ms\n",
                        context, refresh, cursor, paint, key);
        }
    }
    // "paired" is the median of each round's ratio; "unpainted" leaves out of the window what the
    // alone side does not do at all: the display image and the paint.
    std::printf("%-24s %9s %9s %16s %9s %12s %7s %7s %9s\n", "command", "window", "from OK",
                "show:scale+rest", "alone", "op+scale", "ratio", "paired", "unpainted");
    for (const EditCase& c : EditCases(other.toStdString())) {
        if (!filter.isEmpty() && !QRegularExpression(filter, QRegularExpression::CaseInsensitiveOption)
                                      .match(QString::fromLatin1(c.name))
                                      .hasMatch())
            continue;
        std::vector<double> window, fromOk, alone, op, scale, showScale, showRest, paired, unpainted;
        for (int round = 0; round < rounds; ++round) {
            frame.RunCommand(Cmd::Refresh);  // the photo as on disk again, without undo
            frame.RunCommand(Cmd::FitScreen);
            const PixelImage& shown = frame.View()->Pixels();
            if (c.selection) {
                frame.View()->SelectImageRect(CentreHalf(shown));
            }
            const float zoom = state.zoom;
            Settle(50);
            WaitForPrefetch(frame);  // the neighbour's prefetch after F5 would run beside the edit

            // The window.
            WarmHugePages(shown.width, shown.height);
            QApplication::setActiveWindow(&frame);
            Clock::time_point okAt{};
            if (c.id == Cmd::Resample || c.id == Cmd::AddBorders) AnswerDialogSoon(okAt);
            const auto start = Clock::now();
            if (c.key != Qt::Key_unknown)
                QTest::keyClick(&frame, c.key, c.modifiers);
            else
                frame.ActionFor(c.id)->trigger();
            const auto end = Clock::now();
            const double total = std::chrono::duration<double, std::milli>(end - start).count();
            window.push_back(total);
            fromOk.push_back(okAt == Clock::time_point{}
                                 ? total
                                 : std::chrono::duration<double, std::milli>(end - okAt).count());
            // What the view's install of the edited image took (the alpha-only commands install
            // nothing: these are then the fit's figures from before the command).
            const ShowTimings& timings = frame.View()->LastTimings();
            showScale.push_back(timings.scaleUs / 1000.0);
            showRest.push_back((timings.totalUs - timings.scaleUs) / 1000.0);
            if (std::getenv("BRIVEL_BENCH_DETAIL"))
                std::printf("  window %.1f: show %.1f (scale %.1f, display %.1f, paint %.1f)\n", total,
                            timings.totalUs / 1000.0, timings.scaleUs / 1000.0, timings.displayUs / 1000.0,
                            timings.paintUs / 1000.0);
            Settle(50);

            // Alone, on the same photo decoded afresh, as the window's block was.
            PixelImage copy = LoadJpeg(photo.toStdString()).image;
            if (copy.IsNull()) return 1;
            WarmHugePages(copy.width, copy.height);
            auto aloneStart = Clock::now();
            EditResult result = c.alone(copy);
            const double opMs = MsSince(aloneStart);
            const double scaleMs = ScaleAlone(copy, zoom);
            FreeImage(result.undo);
            FreeImage(copy);

            op.push_back(opMs);
            scale.push_back(scaleMs);
            alone.push_back(opMs + scaleMs);
            paired.push_back(fromOk.back() / alone.back());
            unpainted.push_back((fromOk.back() - showRest.back()) / alone.back());
            Settle(50);
        }
        const bool installs = std::string_view(c.name).back() != '*';
        std::printf("%-24s %9.1f %9.1f %7.1f+%-8.1f %9.1f %5.0f+%-6.0f %7.3f %7.3f %9s\n", c.name,
                    Median(window), Median(fromOk), Median(showScale), Median(showRest), Median(alone),
                    Median(op), Median(scale), Median(fromOk) / Median(alone), Median(paired),
                    installs ? QString::number(Median(unpainted), 'f', 3).toLatin1().constData() : "-");
        std::fflush(stdout);
    }
    std::printf("* changes alpha only: the window does not scale the image again\n");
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
    frame.RunCommand(Cmd::FitScreen);  // fit to screen
    Capture(prefix + QStringLiteral("-fitted.png"));
    DragSelection(frame);
    Capture(prefix + QStringLiteral("-selection.png"));
    frame.RunCommand(Cmd::Fullscreen);  // fullscreen
    frame.RunCommand(Cmd::Information);  // overlay: the name
    frame.RunCommand(Cmd::Information);  // and the details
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
    frame.RunCommand(Cmd::Properties);
    return 0;
}

// The Resample Image dialog over the fitted photo, with a new width typed (the height follows).
int RunResampleShot(const QString& photo, const QString& out) {
    CMainFrame frame;
    frame.ShowMaximizedOnScreen();
    QApplication::setActiveWindow(&frame);
    Settle(600);
    frame.OpenDocument(photo.toStdString());
    frame.RunCommand(Cmd::FitScreen);
    QTimer::singleShot(200, [out] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        auto* width = dialog->findChild<QLineEdit*>(QStringLiteral("width"));
        width->selectAll();
        QTest::keyClicks(width, QStringLiteral("1200"));
        Capture(out);
        dialog->reject();
    });
    frame.RunCommand(Cmd::Resample);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brivel"));
    QApplication::setApplicationName(QStringLiteral("Brivel Viewer"));
    InstallProgramIcon();  // as the program does, so the screenshots show its dialogs' icon
    const QStringList args = QApplication::arguments();
    if (args.size() >= 3 && (args[1] == QStringLiteral("next") || args[1] == QStringLiteral("next-windowed") ||
                             args[1] == QStringLiteral("next-unprefetched")))
        return RunNext(args[2], args.size() >= 4 ? args[3].toInt() : 15, args[1] != QStringLiteral("next-windowed"),
                       args[1] != QStringLiteral("next"));
    if (args.size() >= 4 && args[1] == QStringLiteral("shot")) return RunShots(args[2], args[3]);
    if (args.size() >= 3 && args[1] == QStringLiteral("prefetch"))
        return RunPrefetch(args[2], args.size() >= 4 ? args[3].toInt() : 15);
    if (args.size() >= 4 && args[1] == QStringLiteral("shot-properties")) return RunPropertiesShot(args[2], args[3]);
    if (args.size() >= 4 && args[1] == QStringLiteral("edit"))
        return RunEdits(args[2], args[3], args.size() >= 5 ? args[4].toInt() : 5,
                        args.size() >= 6 ? args[5] : QString());
    if (args.size() >= 4 && args[1] == QStringLiteral("resampleshot"))
        return RunResampleShot(args[2], args[3]);
    std::fprintf(stderr,
                 "usage: bench_viewer_window next|next-unprefetched|next-windowed FOLDER [ROUNDS] | prefetch FOLDER [ROUNDS] | "
                 "edit PHOTO OTHER [ROUNDS] [REGEX] | shot PHOTO OUT_PREFIX | shot-properties PHOTO OUT | "
                 "resampleshot PHOTO OUT\n");
    return 2;
}
