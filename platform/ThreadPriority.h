#pragma once
// Raising the user-interface thread above normal, so that a busy desktop still answers keys and paints
// promptly. Linux keeps a nice value per thread; this changes only the calling thread's, so threads
// started before it keep the normal one.

namespace brivel {

// The nice value "above normal" stands for: a small step, enough to be served before normal work,
// not enough to starve it.
inline constexpr int kAboveNormalNice = -2;

enum class PriorityRaise {
    Raised,     // the thread now runs at kAboveNormalNice
    LeftAlone,  // it did not run at the normal value (someone chose its priority on purpose)
    Refused,    // raising needs a privilege (CAP_SYS_NICE or RLIMIT_NICE) the process lacks
};

// Raises the calling thread to kAboveNormalNice when it runs at the normal value 0 (or the value
// cannot be read). A refusal changes nothing and says nothing: the thread simply stays normal.
PriorityRaise RaiseCallingThreadPriority();

}  // namespace brivel
