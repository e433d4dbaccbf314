#pragma once
// Messages between the viewer and a decode worker: one datagram per message over a local
// sequenced-packet socket, with descriptors (the file to decode, the memory files of the result)
// passed beside the bytes. A receiver never waits without a deadline.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <vector>

namespace brivel {

// Descriptors received with a message; closed with it unless taken.
class ReceivedFds {
public:
    ReceivedFds() = default;
    ReceivedFds(const ReceivedFds&) = delete;
    ReceivedFds& operator=(const ReceivedFds&) = delete;
    ~ReceivedFds();
    void Add(int fd) { fds_.push_back(fd); }
    [[nodiscard]] std::size_t Count() const { return fds_.size(); }
    [[nodiscard]] int At(std::size_t index) const { return index < fds_.size() ? fds_[index] : -1; }
    // Hands descriptor `index` over to the caller (-1 when there is none).
    [[nodiscard]] int Take(std::size_t index);
    void CloseAll();

private:
    std::vector<int> fds_;
};

// Sends `size` bytes and the descriptors in one message. False when the peer is gone or the message
// does not fit.
[[nodiscard]] bool SendMessage(int socket, const void* data, std::size_t size, const std::vector<int>& fds = {});
// The same without waiting: false at once when the peer has not read enough of what came before.
[[nodiscard]] bool SendMessageIfRoom(int socket, const void* data, std::size_t size,
                                     const std::vector<int>& fds = {});

enum class ReceiveOutcome {
    Received,   // a whole message of the expected size
    Closed,     // the peer is gone (a worker that crashed or was killed)
    TimedOut,   // the deadline passed
    Cancelled,  // the cancel flag was set
    Malformed,  // a message of another size, or cut short
};

using Deadline = std::chrono::steady_clock::time_point;

// Receives one message of exactly `size` bytes into `data`, with at most `maxFds` descriptors (any
// more are closed), waiting until `deadline` at the latest. The cancel flag, when given, is looked at
// every few milliseconds.
[[nodiscard]] ReceiveOutcome ReceiveMessage(int socket, void* data, std::size_t size, ReceivedFds& fds,
                                            std::size_t maxFds, Deadline deadline,
                                            const std::atomic<bool>* cancel = nullptr);

// As above without deadline, for the worker, which the viewer ends when it no longer needs it.
[[nodiscard]] ReceiveOutcome ReceiveMessageWaiting(int socket, void* data, std::size_t size, ReceivedFds& fds,
                                                   std::size_t maxFds);

}  // namespace brivel
