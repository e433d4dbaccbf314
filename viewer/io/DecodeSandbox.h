#pragma once
// The walls a decode worker puts up around itself before it reads a byte of the file it was given:
// no new privileges, resource limits, a file-system rule set (Landlock) that lets it read the file and
// the system's read-only trees only, and a system-call filter (seccomp) that ends it on anything a
// decoder has no business doing (exec, sockets, ptrace, writing files, ...).
#include <string>
#include <vector>

namespace brivel {

struct SandboxRules {
    int fileFd = -1;                       // the one file of the user's it may read
    std::vector<std::string> readableTrees;  // folders it may read below (libraries, fonts, plug-ins)
    std::vector<int> writableFds;          // descriptors it may write to (its channel, standard error)
    long long addressSpaceBytes = 0;       // 0: no limit on the address space (none in sanitized builds)
    long cpuSeconds = 0;                   // 0: no limit on the processor time
};

// What is in force after EnterDecodeSandbox; the kernel may lack a part.
struct SandboxState {
    bool noNewPrivileges = false;
    bool resourceLimits = false;
    int landlockAbi = 0;  // 0: the kernel offers no Landlock
    bool syscallFilter = false;
};

// The nice value a worker's thread may give itself inside the walls (setpriority(PRIO_PROCESS, 0, ...));
// no other priority change is allowed there.
inline constexpr int kLowestPriority = 19;

// Puts up every wall the kernel offers, in this process, for good. Called by the worker only.
SandboxState EnterDecodeSandbox(const SandboxRules& rules);

// The Landlock version the kernel offers (0: none) and whether seccomp filters can be installed, for
// the report of `--version` and the properties; asks the kernel without changing this process.
[[nodiscard]] int LandlockAbiOfKernel();
[[nodiscard]] bool KernelFiltersSystemCalls();

// One line that says which protections the decode worker gets on this machine.
[[nodiscard]] std::string DecodeSandboxSummary();

// The trees every worker may read: system libraries and data, font configuration, the processor
// topology some libraries size their threads by, and the given folders (the program's, the plug-ins').
[[nodiscard]] std::vector<std::string> SystemReadableTrees(const std::vector<std::string>& extra);

}  // namespace brivel
