// Raising the user-interface thread: each case runs in a child process, so that the test process keeps
// its own priority and privileges.
#include "ThreadPriority.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace brivel {
namespace {

constexpr int kSkip = 77;

int NiceOfThisThread() {
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

// Whether this process may lower its nice value to `nice`, after lifting its soft RLIMIT_NICE as far
// as the hard limit allows (root may anyway).
bool MayLowerNiceTo(int nice) {
    if (geteuid() == 0) return true;
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) != 0) return false;
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NICE, &limit) != 0) return false;
    return limit.rlim_max == RLIM_INFINITY || static_cast<long>(limit.rlim_max) >= 20 - nice;
}

// Runs `body` in a forked child and returns its exit status (kSkip when it could not set up its case).
template <typename Body>
int InChild(Body body) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(ThreadPriorityTest, ANormalThreadIsRaisedWherePermitted) {
    const int result = InChild([] {
        if (!MayLowerNiceTo(kAboveNormalNice)) return kSkip;
        if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 0) != 0) return kSkip;  // start normal
        if (RaiseCallingThreadPriority() != PriorityRaise::Raised) return 1;
        return NiceOfThisThread() == kAboveNormalNice ? 0 : 2;
    });
    if (result == kSkip) GTEST_SKIP() << "this process may not raise a thread's priority";
    EXPECT_EQ(result, 0) << "1: not reported as raised, 2: nice value not changed";
}

TEST(ThreadPriorityTest, ARefusalChangesNothing) {
    const int result = InChild([] {
        // Start at the normal value, then give up every way to go below it: root becomes an ordinary
        // user (losing CAP_SYS_NICE), and RLIMIT_NICE permits nothing below 0.
        if (NiceOfThisThread() != 0 && (geteuid() != 0 || setpriority(PRIO_PROCESS, 0, 0) != 0)) return kSkip;
        if (geteuid() == 0 && setuid(65534) != 0) return kSkip;
        const rlimit none{0, 0};
        if (setrlimit(RLIMIT_NICE, &none) != 0) return kSkip;
        if (RaiseCallingThreadPriority() != PriorityRaise::Refused) return 1;
        return NiceOfThisThread() == 0 ? 0 : 2;
    });
    if (result == kSkip) GTEST_SKIP() << "could not start from an unprivileged normal thread";
    EXPECT_EQ(result, 0) << "1: not reported as refused, 2: nice value changed";
}

TEST(ThreadPriorityTest, APriorityChosenOnPurposeIsKept) {
    for (const int chosen : {5, 19}) {
        const int result = InChild([chosen] {
            // Raising the nice value (lowering the priority) needs no privilege.
            if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), chosen) != 0) return kSkip;
            if (NiceOfThisThread() != chosen) return kSkip;
            if (RaiseCallingThreadPriority() != PriorityRaise::LeftAlone) return 1;
            return NiceOfThisThread() == chosen ? 0 : 2;
        });
        if (result == kSkip) continue;  // the test already runs nicer than `chosen`
        EXPECT_EQ(result, 0) << "nice " << chosen << " - 1: not left alone, 2: changed";
    }
}

}  // namespace
}  // namespace brivel
