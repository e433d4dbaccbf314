// Gesture recognition of long strokes, against the plain quadratic merge as the peer, and the joystick
// thread's cost while nothing is pressed.
//
//   build-bench/bench/bench_input --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "GestureRecognizer.h"
#include "GestureStroke.h"
#include "JoystickDevice.h"
#include "JoystickPoller.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace brivel;

// A hand-drawn stroke of `count` pointer samples: mostly rightwards, wandering and trembling, with
// many repeated positions as a slow hand gives.
std::vector<StrokePoint> HandStroke(int count) {
    std::mt19937 random(static_cast<std::uint32_t>(count));
    std::vector<StrokePoint> points;
    int x = 100, y = 400;
    for (int i = 0; i < count; ++i) {
        x += static_cast<int>(random() % 3);      // 0 .. 2 to the right
        y += static_cast<int>(random() % 3) - 1;  // -1 .. 1
        points.push_back({x, y});
    }
    return points;
}

void BM_RecognizeStroke(benchmark::State& state) {
    const auto stroke = HandStroke(static_cast<int>(state.range(0)));
    GestureRecognizer recognizer;
    recognizer.BeginStroke();
    for (const StrokePoint& p : stroke) recognizer.AddPoint(p.x, p.y);
    int gesture = -1;
    for (auto _ : state) {
        gesture = recognizer.Classify();
        benchmark::DoNotOptimize(gesture);
    }
    state.counters["gesture"] = gesture;
}
BENCHMARK(BM_RecognizeStroke)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The peer: the same reduction by scanning every pair for every merge.
void BM_MergePlain(benchmark::State& state) {
    const auto stroke = HandStroke(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<StrokePoint> points = stroke;
        ReduceByMergingPlain(points, kStrokePoints);
        benchmark::DoNotOptimize(points.data());
    }
}
BENCHMARK(BM_MergePlain)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_MergeHeap(benchmark::State& state) {
    const auto stroke = HandStroke(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<StrokePoint> points = stroke;
        ReduceByMerging(points, kStrokePoints);
        benchmark::DoNotOptimize(points.data());
    }
}
BENCHMARK(BM_MergeHeap)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The joystick thread left alone for five seconds while the main thread sleeps: the process's CPU time
// over that time is the thread's (and SDL's) cost. Arg 0: no device at all; 1: an idle pad (a
// virtual one), read every 60 ms; 2: a pad with the "Use Joystick" switch off.
void BM_PollerIdle(benchmark::State& state) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_Init(SDL_INIT_GAMECONTROLLER);
    int index = -1;
    if (state.range(0) > 0) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        index = SDL_JoystickAttachVirtualEx(&desc);
    }
    std::atomic<bool> enabled{state.range(0) != 2};
    std::atomic<int> sent{0};
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpuStart = ProcessCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        {
            JoystickPoller poller([] { return OpenJoystickDevice(0); }, {}, enabled, [&](Cmd) { ++sent; });
            std::this_thread::sleep_for(std::chrono::seconds(5));
        }
        cpu = ProcessCpuSeconds() - cpuStart;
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        state.SetIterationTime(wall);
    }
    state.counters["core_percent"] = 100.0 * cpu / wall;
    state.counters["commands"] = sent.load();
    if (index >= 0) SDL_JoystickDetachVirtual(index);
    SDL_Quit();
}
BENCHMARK(BM_PollerIdle)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
