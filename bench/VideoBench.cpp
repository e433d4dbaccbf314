// Video decoding through the module as the viewer does it: every frame of a file decoded and
// converted to the viewer's pixels by DecodeFFmpeg, one call per frame. Reports the frames per second
// of the whole file and the median time of one call, which is what the window's thread spends per
// frame. With "source", the viewer's video source is timed as well (the call plus the copy onto the
// animation canvas). The script video-bench.sh runs it beside ffmpeg on the same file.
//
//   bench_video MODULE FILE [source]
#include "BenchMedian.h"
#include "Video.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace brivel;
using Clock = std::chrono::steady_clock;

using bench::Median;

double Percentile90(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() * 9 / 10];
}

// CPU time of the whole process (the decoder's threads included), in milliseconds.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec) / 1e6;
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int DecodeAll(const VideoModule& module, const char* path) {
    const auto start = Clock::now();
    BrivelVideoContext* context = module.alloc();
    if (!context || module.open(path, context) != 1) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return 1;
    }
    const double openMs = MsSince(start);
    std::vector<Pixel> frame(static_cast<std::size_t>(context->width) * context->height);
    std::vector<double> calls, cpu;
    for (;;) {
        const auto call = Clock::now();
        const double cpuBefore = ProcessCpuMs();
        if (!module.decode(context, frame.data())) break;
        calls.push_back(MsSince(call));
        cpu.push_back(ProcessCpuMs() - cpuBefore);
    }
    const double totalMs = MsSince(start);
    std::printf(
        "module: %dx%d, %zu frames in %.0f ms (open %.1f ms): %.1f frames/s; one frame median %.2f ms, "
        "90th percentile %.2f ms; CPU of all threads per frame median %.2f ms\n",
        context->width, context->height, calls.size(), totalMs, openMs, calls.size() * 1000.0 / totalMs,
        Median(calls), Percentile90(calls), Median(cpu));
    module.free(context);
    return calls.empty() ? 1 : 0;
}

int StepSource(const VideoModule& module, const char* path) {
    const auto start = Clock::now();
    DecodedImage first = OpenVideo(&module, path, true);
    if (first.IsNull() || !first.animation) return 1;
    std::vector<double> steps;
    const int count = first.animation->FrameCount();
    int frame = first.frame;
    for (int k = 1; k < count; ++k) {
        const auto step = Clock::now();
        if (!first.animation->NextFrame(first.image, frame)) break;
        steps.push_back(MsSince(step));
    }
    const double totalMs = MsSince(start);
    first.animation.reset();
    FreeImage(first.image);
    std::printf(
        "source: %zu frames in %.0f ms: %.1f frames/s; one step median %.2f ms, 90th percentile %.2f ms\n",
        steps.size() + 1, totalMs, (steps.size() + 1) * 1000.0 / totalMs, Median(steps), Percentile90(steps));
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_video MODULE FILE [source]\n");
        return 2;
    }
    const VideoModule* module = BindVideoModule(argv[1]);
    if (!module) {
        std::fprintf(stderr, "cannot bind %s\n", argv[1]);
        return 1;
    }
    if (argc >= 4 && std::string(argv[3]) == "source") return StepSource(*module, argv[2]);
    return DecodeAll(*module, argv[2]);
}
