#include "ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace brivel {

PriorityRaise RaiseCallingThreadPriority() {
    // With PRIO_PROCESS, Linux reads and sets the nice value of the one thread whose id is given.
    const id_t thread = static_cast<id_t>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    // -1 is also a valid nice value; only errno tells a failed read.
    if (errno == 0 && nice != 0) return PriorityRaise::LeftAlone;
    if (setpriority(PRIO_PROCESS, thread, kAboveNormalNice) != 0) return PriorityRaise::Refused;
    return PriorityRaise::Raised;
}

}  // namespace brivel
