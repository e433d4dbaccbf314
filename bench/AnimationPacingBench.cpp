// Animation pacing as the user sees it: the real frame plays an animated file on a real X server
// (Xvfb), and the time of every paint that brings a new frame on screen is recorded. From these
// timestamps: the median period against the file's delay, the time of each whole loop against the
// sum of the delays, and the drift of the last frame against where the file's delays put it. A second
// mode measures the process's CPU time while an animation stands paused (and, as the floor, while a
// still image is shown).
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_animation_pacing play FILE SECONDS
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_animation_pacing idle FILE SECONDS [paused]
#include "BenchMedian.h"
#include "CommandTable.h"
#include "MainFrame.h"
#include "ViewerState.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using namespace brivel;
using Clock = std::chrono::steady_clock;

using bench::Median;

// Runs the event loop for a while without spinning.
void Idle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Painted {
    double ms;  // since the start of the recording
    int frame;
};

// Records every paint of the view that shows a frame other than the one painted before.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(Clock::time_point start) : start_(start) {}
    std::vector<Painted> painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const int frame = TheViewerState().currentFrame;
            if (painted.empty() || painted.back().frame != frame)
                painted.push_back(
                    {std::chrono::duration<double, std::milli>(Clock::now() - start_).count(), frame});
        }
        return false;
    }

private:
    Clock::time_point start_;
};

CMainFrame* OpenFrame(const char* path) {
    auto* frame = new CMainFrame;
    frame->ShowMaximizedOnScreen();
    QApplication::setActiveWindow(frame);
    Idle(500);
    frame->OpenDocument(path);
    return frame;
}

int Play(const char* path, int seconds) {
    CMainFrame* frame = OpenFrame(path);
    ViewerState& state = TheViewerState();
    if (!state.animationPresent) {
        std::fprintf(stderr, "%s does not play\n", path);
        return 1;
    }
    const int count = state.frameCount;
    std::vector<int> delays;
    for (int k = 0; k < count; ++k) delays.push_back(FrameDelay(state, k));
    PaintRecorder recorder(Clock::now());
    frame->View()->viewport()->installEventFilter(&recorder);
    Idle(seconds * 1000);
    frame->View()->viewport()->removeEventFilter(&recorder);
    const std::vector<Painted>& p = recorder.painted;
    if (p.size() < 3) return 1;

    // Periods: from the paint of one frame to the paint of the next; its expected length is the
    // delay of the frame that stood on screen.
    std::vector<double> periods, ratios;
    for (std::size_t i = 1; i < p.size(); ++i) {
        const double period = p[i].ms - p[i - 1].ms;
        periods.push_back(period);
        ratios.push_back(period / delays[static_cast<std::size_t>(p[i - 1].frame)]);
    }
    // Whole loops: from one paint of the first frame to the next.
    double loopSum = 0;
    for (int d : delays) loopSum += d;
    std::vector<double> loops;
    double lastStart = -1;
    for (const Painted& q : p)
        if (q.frame == 0) {
            if (lastStart >= 0) loops.push_back(q.ms - lastStart);
            lastStart = q.ms;
        }
    // Drift: the last paint against the first plus the delays of every frame shown in between.
    double expected = p.front().ms;
    for (std::size_t i = 0; i + 1 < p.size(); ++i) expected += delays[static_cast<std::size_t>(p[i].frame)];
    const double drift = p.back().ms - expected;
    int skipped = 0;
    for (std::size_t i = 1; i < p.size(); ++i)
        if (p[i].frame != (p[i - 1].frame + 1) % count) ++skipped;

    std::printf("%s: %d frames, delay of frame 0 %d ms, %zu frames painted in %d s\n", path, count, delays[0],
                p.size(), seconds);
    std::printf("  median period %.2f ms, median period / delay %.4f (%+.2f %%)\n", Median(periods),
                Median(ratios), (Median(ratios) - 1) * 100);
    if (!loops.empty())
        std::printf("  %zu whole loops: median %.1f ms against %.0f ms of delays (%+.3f %%)\n", loops.size(),
                    Median(loops), loopSum, (Median(loops) / loopSum - 1) * 100);
    std::printf("  drift of the last frame over %.1f s: %+.1f ms (%.2f frames); frames skipped: %d\n",
                (p.back().ms - p.front().ms) / 1000, drift, drift / delays[0], skipped);
    delete frame;
    return 0;
}

int MeasureIdle(const char* path, int seconds, bool pause) {
    CMainFrame* frame = OpenFrame(path);
    Idle(1000);
    if (pause) {
        if (!TheViewerState().animationPresent) return 1;
        frame->RunCommand(Cmd::PauseAnimation);
        Idle(1000);
    }
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    Idle(seconds * 1000);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double used = CpuSeconds() - cpu;
    std::printf("%s %s: %.3f s of CPU in %.1f s: %.3f %% of one core\n", path, pause ? "paused" : "shown",
                used, wall, 100 * used / wall);
    delete frame;
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brivel"));
    QApplication::setApplicationName(QStringLiteral("Brivel Viewer"));
    if (argc >= 4 && std::string(argv[1]) == "play") return Play(argv[2], std::atoi(argv[3]));
    if (argc >= 4 && std::string(argv[1]) == "idle")
        return MeasureIdle(argv[2], std::atoi(argv[3]), argc >= 5 && std::string(argv[4]) == "paused");
    std::fprintf(stderr, "usage: bench_animation_pacing play FILE SECONDS | idle FILE SECONDS [paused]\n");
    return 2;
}
