#pragma once
// Splitting the rows of a pixel operation over the machine's two cores, and compiling its inner loops
// twice (AVX2 and the x86-64 baseline, chosen at load time). The operations that use this compute each
// output row from the input alone, so the split never changes a result.
#include <algorithm>
#include <system_error>
#include <thread>

// Not under ThreadSanitizer: the loader calls the clones' resolver before the sanitizer's runtime is
// set up, and the instrumented resolver then crashes the program before main.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
// Plain loops in these functions are vectorised by the compiler for both targets. Floating-point
// contraction stays off (see CMakeLists), so the AVX2 copy rounds exactly like the baseline one.
#define BRIVEL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define BRIVEL_VECTOR_CLONES
#endif

namespace brivel {

// Whether the hand-vectorised (AVX2) forms of the resampling and display loops may run on a processor
// that has AVX2. They give the same bytes as the plain loops; the tests switch them off to check the
// plain loops too.
inline bool& VectorLoopsEnabled() {
    static bool enabled = true;
    return enabled;
}

// Below this many units of work (about one pixel tap each) a second thread costs more than it saves.
inline constexpr long long kParallelWorkThreshold = 1 << 16;

// Runs body(first, end) over the rows [0, rows): in two halves, the second half on a new thread, when
// the work is large enough and a thread can be started; otherwise in one call on this thread.
template <class Body>
void ForRowHalves(int rows, long long work, Body&& body) {
    if (rows < 2 || work < kParallelWorkThreshold || std::thread::hardware_concurrency() < 2) {
        body(0, rows);
        return;
    }
    const int half = rows / 2;
    std::thread helper;
    try {
        helper = std::thread([&body, half, rows] { body(half, rows); });
    } catch (const std::system_error&) {
        body(0, rows);
        return;
    }
    body(0, half);
    helper.join();
}

}  // namespace brivel
