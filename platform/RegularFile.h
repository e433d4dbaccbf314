#pragma once
// Opening a file for reading only when it is a regular file. A folder opens for reading on Linux and
// reports an absurd size, a FIFO blocks the opener until a writer appears, and a device streams for
// ever: none of them is an image, and none may reach a decoder.
#include <cstdio>
#include <string>

namespace brivel {

// A read-only descriptor (close-on-exec) of the regular file at `path`, following symbolic links;
// -1 with errno set otherwise (EISDIR for a folder, EINVAL for FIFOs, devices and sockets). The open
// itself never blocks, so a FIFO is refused without waiting for a writer.
[[nodiscard]] int OpenRegularFile(const std::string& path);

// The same as a stdio stream in binary read mode; null with errno set when refused.
[[nodiscard]] std::FILE* OpenRegularFileStream(const std::string& path);

// True when `path` names a regular file (after following symbolic links).
[[nodiscard]] bool IsRegularFile(const std::string& path);

}  // namespace brivel
