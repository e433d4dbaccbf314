#include "CustomSelection.h"

#include <climits>
#include <cstdlib>

namespace brivel {
namespace {

long long SaturatingSum(long long a, long long b) {
    long long sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? LLONG_MAX : LLONG_MIN;
}

}  // namespace

long long ParseTypedNumber(const std::string& text) {
    // strtoll reads exactly that prefix and holds out-of-range values at LLONG_MIN / LLONG_MAX.
    return std::strtoll(text.c_str(), nullptr, 10);
}

InclusiveBounds CustomSelectionBounds(long long top, long long left, long long width, long long height) {
    return {top, left, SaturatingSum(SaturatingSum(left, width), -1), SaturatingSum(SaturatingSum(top, height), -1)};
}

}  // namespace brivel
