/*
 * Loops around ::read and ::write so that a signal or a partial transfer does not cut a buffer
 * short.
 */
#include "FdTransfer.h"

#include <unistd.h>

#include <cerrno>

namespace brivel {
namespace {

long PlainWrite(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}

}  // namespace

bool WriteFully(int fd, const void* data, std::size_t size, WriteCall write) {
    if (!write) write = &PlainWrite;
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const long n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        // Bytes from earlier rounds are already written when this returns false.
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

long ReadOnce(int fd, void* data, std::size_t size) {
    for (;;) {
        const long n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

long ReadFully(int fd, void* data, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const long n = ReadOnce(fd, bytes + done, size - done);
        // An error discards the count of bytes already placed in the buffer.
        if (n < 0) return -1;
        // End of file is no error: a 10-byte file read with size 16 returns 10.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

}  // namespace brivel
