#include "DecodeWorkers.h"

#include "WorkerChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <mutex>

namespace brivel {
namespace {

// The first message of every worker: it is alive, and here is a handle to signal it by.
struct Hello {
    std::uint32_t magic = 0x42574b31;  // "BWK1"
};

constexpr int kNoPidfd = -1;
constexpr int kWaitForPidfd = 3;  // waitid's P_PIDFD (Linux 5.4), which older C library headers lack
constexpr auto kStartDeadline = std::chrono::seconds(10);

int OpenPidfd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

void SignalPidfd(int pidfd, int signal) { syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0); }

// In the worker, right after the fork: it dies with the zygote, keeps no descriptor of the zygote's
// but its channel and standard error, says hello and runs.
[[noreturn]] void RunWorker(int channel, WorkerMain main) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    prctl(PR_SET_NAME, "brivel-decode");  // forked from the program itself, it would keep its name
    signal(SIGCHLD, SIG_DFL);
    const int pidfd = OpenPidfd(getpid());
    Hello hello;
    if (!SendMessage(channel, &hello, sizeof hello, pidfd >= 0 ? std::vector<int>{pidfd} : std::vector<int>{}))
        _exit(1);
    if (pidfd >= 0) close(pidfd);
    main(channel);
    _exit(0);
}

// Keeps only standard error and `keep` open (and standard input and output pointed at /dev/null).
void CloseInheritedFds(int keep) {
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing >= 0) {
        dup2(nothing, 0);
        dup2(nothing, 1);
        if (nothing > 2) close(nothing);
    }
    for (int fd = 3; fd < keep; ++fd) close(fd);
    syscall(SYS_close_range, static_cast<unsigned>(keep) + 1, ~0U, 0);
}

// Waits up to a second for a request; false when none came.
bool RequestWithinASecond(int control) {
    pollfd wait{control, POLLIN, 0};
    return poll(&wait, 1, 1000) != 0;
}

// The zygote: forks a worker for every channel it is sent, until the program closes its end.
[[noreturn]] void RunZygote(int control, WorkerMain main, WarmUp warmUp) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    prctl(PR_SET_NAME, "brivel-decode");
    // Workers are reaped by the system; the viewer watches them through their channels.
    struct sigaction reap {};
    reap.sa_handler = SIG_IGN;
    reap.sa_flags = SA_NOCLDWAIT;
    sigaction(SIGCHLD, &reap, nullptr);
    for (;;) {
        // The first pause in the requests is the time to load what the workers will need.
        if (warmUp && !RequestWithinASecond(control)) {
            warmUp();
            warmUp = nullptr;
        }
        char request = 0;
        ReceivedFds fds;
        if (ReceiveMessageWaiting(control, &request, sizeof request, fds, 1) != ReceiveOutcome::Received) _exit(0);
        const int channel = fds.Take(0);
        if (channel < 0) continue;
        const pid_t pid = fork();
        if (pid == 0) {
            close(control);
            // The channel moves to a fixed low number so that closing every other descriptor is one call.
            const int fixed = dup2(channel, 3) == 3 ? 3 : channel;
            if (fixed != channel) close(channel);
            CloseInheritedFds(fixed);
            RunWorker(fixed, main);
        }
        close(channel);
    }
}

class Zygote {
public:
    bool Start(WorkerMain main, WarmUp warmUp) {
        std::lock_guard guard(lock_);
        return StartLocked(main, warmUp);
    }

    void ForkDirectly() {
        std::lock_guard guard(lock_);
        direct_ = true;
    }

    std::unique_ptr<DecodeWorker> Take(WorkerMain main) {
        // The worker started ahead may have died meanwhile (or the zygote with it): then once more
        // with a new one.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int channel = Direct() ? ForkWorker(main) : TakeChannel(main);
            if (channel < 0) continue;
            if (auto worker = Greet(channel)) return worker;
        }
        return nullptr;
    }

private:
    bool Direct() {
        std::lock_guard guard(lock_);
        return direct_;
    }

    // A worker forked from the program itself; the channel to it, or -1.
    static int ForkWorker(WorkerMain main) {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return -1;
        const pid_t pid = fork();
        if (pid < 0) {
            close(ends[0]);
            close(ends[1]);
            return -1;
        }
        if (pid == 0) {
            close(ends[0]);
            const int fixed = dup2(ends[1], 3) == 3 ? 3 : ends[1];
            CloseInheritedFds(fixed);
            RunWorker(fixed, main);
        }
        close(ends[1]);
        return ends[0];
    }

    int TakeChannel(WorkerMain main) {
        std::lock_guard guard(lock_);
        if (!StartLocked(main, nullptr)) return -1;
        int channel = spare_;
        spare_ = -1;
        if (channel < 0) channel = SpawnLocked();
        spare_ = SpawnLocked();  // ready for the next file
        return channel;
    }

    bool StartLocked(WorkerMain main, WarmUp warmUp) {
        if (control_ >= 0) return true;
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
        const pid_t pid = fork();
        if (pid < 0) {
            close(ends[0]);
            close(ends[1]);
            return false;
        }
        if (pid == 0) {
            close(ends[0]);
            const int fixed = dup2(ends[1], 3) == 3 ? 3 : ends[1];
            CloseInheritedFds(fixed);
            RunZygote(fixed, main, warmUp);
        }
        close(ends[1]);
        control_ = ends[0];
        return true;
    }

    // Asks the zygote for a worker; the channel to it, or -1.
    int SpawnLocked() {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return -1;
        const char request = 'w';
        const bool sent = SendMessage(control_, &request, sizeof request, {ends[1]});
        close(ends[1]);
        if (!sent) {
            // The zygote is gone: the next request starts a new one.
            close(ends[0]);
            close(control_);
            control_ = -1;
            return -1;
        }
        return ends[0];
    }

    static std::unique_ptr<DecodeWorker> Greet(int channel) {
        Hello hello;
        ReceivedFds fds;
        const ReceiveOutcome outcome = ReceiveMessage(channel, &hello, sizeof hello, fds, 1,
                                                      std::chrono::steady_clock::now() + kStartDeadline);
        if (outcome != ReceiveOutcome::Received || hello.magic != Hello{}.magic) {
            close(channel);
            return nullptr;
        }
        const int pidfd = fds.Count() > 0 ? fds.Take(0) : kNoPidfd;
        return std::make_unique<DecodeWorker>(channel, pidfd);
    }

    std::mutex lock_;
    int control_ = -1;
    int spare_ = -1;
    bool direct_ = false;
};

Zygote& TheZygote() {
    static auto* zygote = new Zygote;  // lives as long as the program
    return *zygote;
}

}  // namespace

DecodeWorker::~DecodeWorker() {
    Kill();
    if (channel_ >= 0) close(channel_);
    if (pidfd_ >= 0) {
        // A worker forked by this program (not by the zygote) is its child: reaped here if it has
        // ended, without waiting for one that has not (the program's end reaps that).
        siginfo_t info{};
        (void)syscall(SYS_waitid, kWaitForPidfd, pidfd_, &info, WEXITED | WNOHANG, nullptr);
        close(pidfd_);
    }
}

void DecodeWorker::Kill() {
    if (pidfd_ >= 0) SignalPidfd(pidfd_, SIGKILL);
}

bool StartDecodeWorkers(WorkerMain main, WarmUp warmUp) { return TheZygote().Start(main, warmUp); }

void ForkDecodeWorkersDirectly() { TheZygote().ForkDirectly(); }

std::unique_ptr<DecodeWorker> TakeDecodeWorker(WorkerMain main) { return TheZygote().Take(main); }

}  // namespace brivel
