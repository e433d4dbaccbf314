/*
 * Reads a whole file into memory, sizing the buffer from the position at the file's end.
 */
#include "FileBytes.h"

#include <cstdio>
#include <memory>
#include <new>

#include "RegularFile.h"

namespace brivel {

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::unique_ptr<FILE, int (*)(FILE*)> file(OpenRegularFileStream(path), &std::fclose);
    if (!file) return false;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return false;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // An empty file succeeds with no bytes. After a short read the vector keeps its full size, so
    // only the result tells whether the contents count.
    return std::fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

}  // namespace brivel
