#pragma once
// Whole-file reads for the small codecs, which parse from memory.
#include <cstdint>
#include <string>
#include <vector>

namespace brivel {

// False when the file is not a regular file, or cannot be opened or read completely.
[[nodiscard]] bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes);

// Little-endian fields of a byte buffer; the caller has checked the bounds.
inline std::uint32_t Le16(const std::uint8_t* p) { return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8); }
inline std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

}  // namespace brivel
