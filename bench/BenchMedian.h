#pragma once
// The median the benchmarks of the window, the clipboard, the animation clock and the video module
// report.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace brivel::bench {

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace brivel::bench
