#include "DecodeSandbox.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <sched.h>

namespace brivel {
namespace {

// The file-system rights a Landlock rule set of each version can deny. Later versions add rights;
// a rule set may only name the rights its kernel knows.
std::uint64_t HandledFileRights(int abi) {
    std::uint64_t rights = (1ULL << 13) - 1;  // version 1: execute ... make symlink
    if (abi >= 2) rights |= 1ULL << 13;         // refer (link or rename across folders)
    if (abi >= 3) rights |= 1ULL << 14;         // truncate
    if (abi >= 5) rights |= 1ULL << 15;         // ioctl on devices
    return rights;
}

constexpr std::uint64_t kReadFile = LANDLOCK_ACCESS_FS_READ_FILE;
constexpr std::uint64_t kReadTree = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;

bool AddReadRule(int ruleset, int fd, std::uint64_t rights) {
    landlock_path_beneath_attr rule{};
    rule.allowed_access = rights;
    rule.parent_fd = fd;
    return syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
}

// Denies the whole file system but reading the given file and the given trees. The abi in force, or
// 0 when the kernel has no Landlock (or refused the rule set).
int RestrictFileSystem(const SandboxRules& rules) {
    const int abi = LandlockAbiOfKernel();
    if (abi <= 0) return 0;
    landlock_ruleset_attr attributes{};
    attributes.handled_access_fs = HandledFileRights(abi);
    const long ruleset = syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0);
    if (ruleset < 0) return 0;
    const int set = static_cast<int>(ruleset);
    if (rules.fileFd >= 0) AddReadRule(set, rules.fileFd, kReadFile);
    for (const std::string& tree : rules.readableTrees) {
        const int fd = open(tree.c_str(), O_PATH | O_CLOEXEC);
        if (fd < 0) continue;  // a folder this machine does not have
        struct stat info {};
        const bool folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
        AddReadRule(set, fd, folder ? kReadTree : kReadFile);
        close(fd);
    }
    const bool restricted = syscall(SYS_landlock_restrict_self, set, 0) == 0;
    close(set);
    return restricted ? abi : 0;
}

void LimitResources(const SandboxRules& rules) {
    const rlimit none{0, 0};
    // A crashing decoder leaves no core file of the user's picture. (No limit on the file size: the
    // memory files of the pixels are files too; writing real files is refused by the filters.)
    setrlimit(RLIMIT_CORE, &none);
#if defined(BRIVEL_SANITIZED)
    const bool limitAddressSpace = false;  // the sanitizers reserve terabytes of shadow memory
#else
    const bool limitAddressSpace = rules.addressSpaceBytes > 0;
#endif
    if (limitAddressSpace) {
        const auto bytes = static_cast<rlim_t>(rules.addressSpaceBytes);
        const rlimit space{bytes, bytes};
        setrlimit(RLIMIT_AS, &space);
    }
    if (rules.cpuSeconds > 0) {
        // The soft limit sends SIGXCPU, which ends the worker; the hard one a second later kills it
        // should a decoder catch that signal.
        const rlimit cpu{static_cast<rlim_t>(rules.cpuSeconds), static_cast<rlim_t>(rules.cpuSeconds + 1)};
        setrlimit(RLIMIT_CPU, &cpu);
    }
}

using Filter = scmp_filter_ctx;

void Allow(Filter filter, std::initializer_list<int> calls) {
    for (const int call : calls) seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0);
}

void Fail(Filter filter, int error, std::initializer_list<int> calls) {
    for (const int call : calls) seccomp_rule_add(filter, SCMP_ACT_ERRNO(static_cast<std::uint32_t>(error)), call, 0);
}

void AllowOnFds(Filter filter, const std::vector<int>& fds, std::initializer_list<int> calls) {
    for (const int call : calls)
        for (const int fd : fds)
            seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1,
                             SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(static_cast<unsigned>(fd))));
}

// O_TMPFILE is its own bit together with O_DIRECTORY (which opening a folder to list it sets); only
// its own bit means a new file.
constexpr scmp_datum_t kTmpFileBit = O_TMPFILE & ~O_DIRECTORY;
constexpr scmp_datum_t kWritingOpenFlags = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | kTmpFileBit;

// What a decoder does: read what it was given (and, within the Landlock rules, libraries, fonts and
// the like), map and release memory, run threads, read clocks, signal itself (abort), make memory
// files for its pixels and talk over its channel. Opening for writing, creating or removing files is
// refused with an error, so a library that tries to refresh a cache goes on; anything else (exec,
// sockets, ptrace, new processes, ...) ends the worker.
bool InstallSystemCallFilter(const SandboxRules& rules) {
#if defined(BRIVEL_SANITIZED)
    // The sanitizers' run time makes calls of its own (reading the memory map for a report, for
    // instance): in a sanitized build an unlisted call fails instead of ending the worker.
    const std::uint32_t otherwise = SCMP_ACT_ERRNO(EPERM);
#else
    const std::uint32_t otherwise = SCMP_ACT_KILL_PROCESS;
#endif
    Filter filter = seccomp_init(otherwise);
    if (!filter) return false;
    // What no decoder does, and what an attacker would do next: these end the worker in every build.
    for (const int call : {SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(socket), SCMP_SYS(socketpair),
                           SCMP_SYS(connect), SCMP_SYS(ptrace), SCMP_SYS(fork), SCMP_SYS(vfork),
                           SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev)})
        seccomp_rule_add(filter, SCMP_ACT_KILL_PROCESS, call, 0);
    Allow(filter, {SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(preadv), SCMP_SYS(preadv2),
                   SCMP_SYS(lseek), SCMP_SYS(fstat), SCMP_SYS(newfstatat), SCMP_SYS(statx), SCMP_SYS(stat),
                   SCMP_SYS(lstat), SCMP_SYS(access), SCMP_SYS(faccessat), SCMP_SYS(faccessat2),
                   SCMP_SYS(readlink), SCMP_SYS(readlinkat), SCMP_SYS(getdents64), SCMP_SYS(close),
                   SCMP_SYS(close_range), SCMP_SYS(dup), SCMP_SYS(fcntl), SCMP_SYS(fadvise64),
                   SCMP_SYS(getcwd)});
    // Libraries opened in the worker ask what a file system is as they load (libselinux's does).
    Allow(filter, {SCMP_SYS(statfs), SCMP_SYS(fstatfs)});
    Allow(filter, {SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect), SCMP_SYS(madvise),
                   SCMP_SYS(brk), SCMP_SYS(mincore), SCMP_SYS(membarrier), SCMP_SYS(memfd_create),
                   SCMP_SYS(ftruncate)});
    Allow(filter, {SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(get_robust_list), SCMP_SYS(rseq),
                   SCMP_SYS(set_tid_address), SCMP_SYS(sched_yield), SCMP_SYS(sched_getaffinity),
                   SCMP_SYS(sched_getparam), SCMP_SYS(sched_getscheduler), SCMP_SYS(sched_get_priority_max),
                   SCMP_SYS(sched_get_priority_min), SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getppid),
                   SCMP_SYS(getuid), SCMP_SYS(geteuid), SCMP_SYS(getgid), SCMP_SYS(getegid),
                   SCMP_SYS(getrandom), SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres),
                   SCMP_SYS(clock_nanosleep), SCMP_SYS(nanosleep), SCMP_SYS(gettimeofday), SCMP_SYS(time),
                   SCMP_SYS(exit), SCMP_SYS(exit_group), SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask),
                   SCMP_SYS(rt_sigreturn), SCMP_SYS(sigaltstack), SCMP_SYS(restart_syscall), SCMP_SYS(uname),
                   SCMP_SYS(sysinfo), SCMP_SYS(prctl), SCMP_SYS(getrlimit), SCMP_SYS(getrusage),
                   SCMP_SYS(poll), SCMP_SYS(ppoll), SCMP_SYS(pipe2), SCMP_SYS(eventfd2)});
    // Threads only: a clone without CLONE_THREAD would be a new process. clone3 passes its flags in
    // memory the filter cannot read, so it is refused and the C library falls back to clone.
    seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                     SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
    Fail(filter, ENOSYS, {SCMP_SYS(clone3)});
    // Limits may be read, not raised.
    seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 1, SCMP_A2(SCMP_CMP_EQ, 0));
    // abort() and raise() signal the worker itself.
    const auto self = static_cast<scmp_datum_t>(getpid());
    seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1, SCMP_A0(SCMP_CMP_EQ, self));
    seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(kill), 1, SCMP_A0(SCMP_CMP_EQ, self));
    // Opening for reading; what may be read is Landlock's to say.
    seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, kWritingOpenFlags, 0));
    seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(open), 1, SCMP_A1(SCMP_CMP_MASKED_EQ, kWritingOpenFlags, 0));
    for (const scmp_datum_t flag : {scmp_datum_t{O_WRONLY}, scmp_datum_t{O_RDWR}, scmp_datum_t{O_CREAT},
                                    scmp_datum_t{O_TRUNC}, scmp_datum_t{O_APPEND}, kTmpFileBit}) {
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(openat), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, flag, flag));
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(open), 1, SCMP_A1(SCMP_CMP_MASKED_EQ, flag, flag));
    }
    Fail(filter, EACCES, {SCMP_SYS(creat), SCMP_SYS(mkdir), SCMP_SYS(mkdirat), SCMP_SYS(unlink),
                          SCMP_SYS(unlinkat), SCMP_SYS(rename), SCMP_SYS(renameat), SCMP_SYS(renameat2),
                          SCMP_SYS(rmdir), SCMP_SYS(symlink), SCMP_SYS(symlinkat), SCMP_SYS(link),
                          SCMP_SYS(linkat), SCMP_SYS(chmod), SCMP_SYS(fchmod), SCMP_SYS(fchmodat),
                          SCMP_SYS(utimensat)});
    Fail(filter, ENOTTY, {SCMP_SYS(ioctl)});  // isatty() and the like: not a terminal
    // What libraries ask of the system while they set themselves up (memory placement, thread
    // priorities): reading is harmless, changing is refused with an error they expect to handle.
    // Locking its own pages (a cryptography library's secure memory) is bounded by RLIMIT_MEMLOCK.
    Allow(filter, {SCMP_SYS(get_mempolicy), SCMP_SYS(getpriority), SCMP_SYS(sched_setaffinity), SCMP_SYS(capget),
                   SCMP_SYS(getcpu), SCMP_SYS(mlock), SCMP_SYS(munlock)});
    Fail(filter, EPERM, {SCMP_SYS(set_mempolicy), SCMP_SYS(mbind), SCMP_SYS(sched_setscheduler),
                         SCMP_SYS(sched_setparam)});
    // A thread may put itself at the lowest priority (the worker's preview runs so beside the full
    // decode); any other change of a priority is refused as above.
    seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(setpriority), 3, SCMP_A0(SCMP_CMP_EQ, PRIO_PROCESS),
                     SCMP_A1(SCMP_CMP_EQ, 0), SCMP_A2(SCMP_CMP_EQ, kLowestPriority));
    seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(setpriority), 1, SCMP_A0(SCMP_CMP_NE, PRIO_PROCESS));
    seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(setpriority), 1, SCMP_A1(SCMP_CMP_NE, 0));
    seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(setpriority), 1,
                     SCMP_A2(SCMP_CMP_NE, kLowestPriority));
#if defined(BRIVEL_SANITIZED)
    // The sanitizers' run time probes memory by writing it to a pipe of its own.
    Allow(filter, {SCMP_SYS(write), SCMP_SYS(writev)});
#endif
    AllowOnFds(filter, rules.writableFds,
               {SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(sendmsg), SCMP_SYS(sendto), SCMP_SYS(recvmsg),
                SCMP_SYS(recvfrom), SCMP_SYS(shutdown)});
    const bool loaded = seccomp_load(filter) == 0;
    seccomp_release(filter);
    return loaded;
}

}  // namespace

int LandlockAbiOfKernel() {
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? static_cast<int>(abi) : 0;
}

bool KernelFiltersSystemCalls() {
    // Asking for the filter mode's action list answers without installing anything.
    return prctl(PR_GET_SECCOMP, 0, 0, 0, 0) >= 0 && seccomp_api_get() >= 1;
}

SandboxState EnterDecodeSandbox(const SandboxRules& rules) {
    SandboxState state;
    state.noNewPrivileges = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
    LimitResources(rules);
    state.resourceLimits = true;
    state.landlockAbi = RestrictFileSystem(rules);
    state.syscallFilter = state.noNewPrivileges && InstallSystemCallFilter(rules);
    return state;
}

std::vector<std::string> SystemReadableTrees(const std::vector<std::string>& extra) {
    std::vector<std::string> trees{"/usr", "/lib", "/lib64", "/etc/fonts", "/etc/ld.so.cache",
                                   "/var/cache/fontconfig", "/sys/devices/system/cpu"};
    if (const char* home = std::getenv("HOME"); home && *home) {
        trees.push_back(std::string(home) + "/.cache/fontconfig");
        trees.push_back(std::string(home) + "/.local/share/fonts");
        trees.push_back(std::string(home) + "/.fonts");
    }
    for (const std::string& tree : extra)
        if (!tree.empty()) trees.push_back(tree);
    return trees;
}

std::string DecodeSandboxSummary() {
    const int abi = LandlockAbiOfKernel();
    std::string text = "decoding in a worker process";
    text += KernelFiltersSystemCalls() ? ", system calls filtered (seccomp)" : ", no system-call filter (no seccomp)";
    text += abi > 0 ? ", file system closed (Landlock " + std::to_string(abi) + ")"
                    : ", file system open (no Landlock)";
    return text;
}

}  // namespace brivel
