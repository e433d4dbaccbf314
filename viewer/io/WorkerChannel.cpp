/*
 * Moves fixed-size messages and file descriptors over a local socket with sendmsg and recvmsg.
 * Both senders share one routine and differ only in whether they may block. Both receivers sleep
 * in poll and then make one non-blocking read, going back to poll when that read finds nothing.
 * Received descriptors belong to the ReceivedFds object, which closes those that nobody has taken.
 */
#include "WorkerChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace brivel {
namespace {

// Sizes the control buffers on both sides. The sender refuses a longer list, and the receiver has
// no space for more.
constexpr std::size_t kMaxFdsPerMessage = 4;

ReceiveOutcome ReceiveNow(int socket, void* data, std::size_t size, ReceivedFds& fds, std::size_t maxFds) {
    iovec part{data, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFdsPerMessage)] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got = 0;
    do {
        got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    if (got == 0) return ReceiveOutcome::Closed;
    // EAGAIN means that nothing is there to read after all. Both receive loops take this TimedOut
    // as a reason to poll again and do not pass it on.
    if (got < 0) return errno == EAGAIN ? ReceiveOutcome::TimedOut : ReceiveOutcome::Closed;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
        // The payload length without the header, in ints: where the header takes 16 bytes, a
        // cmsg_len of 24 means two descriptors.
        const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
            // The kernel has already opened these descriptors in this process, so a surplus one
            // must be closed or it would leak. Descriptors held in `fds` before the call count
            // towards `maxFds`.
            if (fds.Count() < maxFds) fds.Add(fd);
            else close(fd);
        }
    }
    // MSG_TRUNC reports a message longer than the buffer, the size comparison catches a shorter
    // one, and MSG_CTRUNC reports lost descriptors. Nothing from such a message is kept.
    if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) || static_cast<std::size_t>(got) != size) {
        fds.CloseAll();
        return ReceiveOutcome::Malformed;
    }
    return ReceiveOutcome::Received;
}

}  // namespace

ReceivedFds::~ReceivedFds() { CloseAll(); }

int ReceivedFds::Take(std::size_t index) {
    if (index >= fds_.size()) return -1;
    const int fd = fds_[index];
    // The slot stays, so the other indexes do not shift, and CloseAll skips the -1.
    fds_[index] = -1;
    return fd;
}

void ReceivedFds::CloseAll() {
    for (const int fd : fds_)
        if (fd >= 0) close(fd);
    fds_.clear();
}

namespace {

bool SendWithFlags(int socket, const void* data, std::size_t size, const std::vector<int>& fds, int flags) {
    if (fds.size() > kMaxFdsPerMessage) return false;
    iovec part{const_cast<void*>(data), size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFdsPerMessage)] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (!fds.empty()) {
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
        std::memcpy(CMSG_DATA(header), fds.data(), sizeof(int) * fds.size());
    }
    ssize_t sent = 0;
    do {
        sent = sendmsg(socket, &message, MSG_NOSIGNAL | flags);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(size);
}

}  // namespace

bool SendMessage(int socket, const void* data, std::size_t size, const std::vector<int>& fds) {
    return SendWithFlags(socket, data, size, fds, 0);
}

bool SendMessageIfRoom(int socket, const void* data, std::size_t size, const std::vector<int>& fds) {
    return SendWithFlags(socket, data, size, fds, MSG_DONTWAIT);
}

ReceiveOutcome ReceiveMessage(int socket, void* data, std::size_t size, ReceivedFds& fds, std::size_t maxFds,
                              Deadline deadline, const std::atomic<bool>* cancel) {
    using namespace std::chrono;
    // With a cancel flag the wait is cut into short slices so that a cancelled prefetch lets go soon.
    const milliseconds slice = cancel ? milliseconds(20) : milliseconds(1000);
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) return ReceiveOutcome::Cancelled;
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
        if (left.count() < 0) return ReceiveOutcome::TimedOut;
        pollfd wait{socket, POLLIN, 0};
        // The remaining time is cut to whole milliseconds, so 0.4 ms left becomes 0; the added 1
        // makes poll sleep instead of spinning. An interrupted poll comes round again and
        // recomputes what is left.
        const int ready = poll(&wait, 1, static_cast<int>(std::min(left, slice).count()) + 1);
        if (ready < 0 && errno != EINTR) return ReceiveOutcome::Closed;
        if (ready <= 0) continue;
        // Tested before giving up on the socket, so a message that the peer sent just before it
        // went away is still delivered.
        if (wait.revents & POLLIN) {
            const ReceiveOutcome outcome = ReceiveNow(socket, data, size, fds, maxFds);
            if (outcome != ReceiveOutcome::TimedOut) return outcome;
            continue;
        }
        return ReceiveOutcome::Closed;  // hung up or failed without a message
    }
}

ReceiveOutcome ReceiveMessageWaiting(int socket, void* data, std::size_t size, ReceivedFds& fds, std::size_t maxFds) {
    for (;;) {
        pollfd wait{socket, POLLIN, 0};
        const int ready = poll(&wait, 1, -1);
        if (ready < 0 && errno != EINTR) return ReceiveOutcome::Closed;
        if (ready <= 0) continue;
        if (!(wait.revents & POLLIN)) return ReceiveOutcome::Closed;
        const ReceiveOutcome outcome = ReceiveNow(socket, data, size, fds, maxFds);
        if (outcome != ReceiveOutcome::TimedOut) return outcome;
    }
}

}  // namespace brivel
