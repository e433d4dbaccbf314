#pragma once
// Where decode workers come from. A small process forked from the program before it starts any
// thread (the "zygote") forks one worker per file on request: a fork of a process without threads is
// safe to run any code in, and cheap, since the program's libraries are already loaded. One worker is
// kept started ahead of need, so that a decode does not wait for a process to start.
//
// A worker is used for one file (and, for an animation, its later frames) and then ended: a file
// that breaks a decoder cannot harm the next one.
#include <memory>

namespace brivel {

// The code a worker runs: it reads its request from `channel`, answers there, and returns when it is
// done; the worker process then ends.
using WorkerMain = void (*)(int channel);

// What the zygote does once it has been idle for a second: loads what workers may need (the image
// plug-ins, say), so that every worker forked later finds it loaded.
using WarmUp = void (*)();

// Starts the zygote for `main`, unless one runs. The window program calls it first thing, before Qt
// starts its threads, with a warm-up; elsewhere the first TakeDecodeWorker starts it, without one.
// False when it cannot start.
bool StartDecodeWorkers(WorkerMain main, WarmUp warmUp = nullptr);

// For a program that decodes a file or two and has no threads of its own when it does (the window-less
// modes): each worker is forked straight from the program, with no zygote and no worker started
// ahead, which would only cost a process start of their own.
void ForkDecodeWorkersDirectly();

// A worker process waiting for its request, with the channel to it. Ending the handle ends the
// worker (it is killed if it has not ended by itself).
class DecodeWorker {
public:
    DecodeWorker(int channel, int pidfd) : channel_(channel), pidfd_(pidfd) {}
    DecodeWorker(const DecodeWorker&) = delete;
    DecodeWorker& operator=(const DecodeWorker&) = delete;
    ~DecodeWorker();

    [[nodiscard]] int Channel() const { return channel_; }
    // Ends the worker now (a decode past its deadline, a cancelled one).
    void Kill();

private:
    int channel_ = -1;
    int pidfd_ = -1;
};

// A worker for one file: the one started ahead, or a new one; null when no worker can be started.
[[nodiscard]] std::unique_ptr<DecodeWorker> TakeDecodeWorker(WorkerMain main);

}  // namespace brivel
