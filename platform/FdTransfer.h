#pragma once
// Reading and writing whole buffers on file descriptors. A read or write may be cut short by a signal
// (EINTR) or move fewer bytes than asked; every caller needs the same loop around it.
#include <cstddef>

namespace brivel {

// The write call the loop uses; ::write unless a test puts a failing one in its place.
using WriteCall = long (*)(int fd, const void* data, std::size_t size);

// Writes all `size` bytes. False on an error, or when the system accepts nothing (a full disk can
// answer so); errno tells why.
[[nodiscard]] bool WriteFully(int fd, const void* data, std::size_t size, WriteCall write = nullptr);

// Reads until `size` bytes are in or the end of the file: the count read, or -1 on an error.
[[nodiscard]] long ReadFully(int fd, void* data, std::size_t size);

// One read of at most `size` bytes, repeated after a signal: what ::read gives otherwise.
[[nodiscard]] long ReadOnce(int fd, void* data, std::size_t size);

}  // namespace brivel
