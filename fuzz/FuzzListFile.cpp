#include "DirManager.h"
#include "NaturalSort.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// Image list files come from anywhere. Every piece must respect the length limit, contain no line
// feed or NUL, and never start with the end marker; the natural order of the resulting paths must be
// antisymmetric (the sort relies on a consistent comparison).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto lines = brivel::SplitListText(text);
    const std::string* previous = nullptr;
    for (const std::string& line : lines) {
        if (line.size() > 1023) std::abort();
        if (line.find('\n') != std::string::npos || line.find('\0') != std::string::npos) std::abort();
        if (!line.empty() && line[0] == ':') std::abort();
        const std::string path = brivel::ListEntryPath("/lists/", line);
        if (path[0] != '/') std::abort();
        if (previous) {
            const int ab = brivel::CompareNatural(previous->c_str(), line.c_str());
            const int ba = brivel::CompareNatural(line.c_str(), previous->c_str());
            if ((ab < 0) != (ba > 0) || (ab == 0) != (ba == 0)) std::abort();
            const int pab = brivel::ComparePlain(previous->c_str(), line.c_str());
            const int pba = brivel::ComparePlain(line.c_str(), previous->c_str());
            if ((pab < 0) != (pba > 0)) std::abort();
        }
        previous = &line;
    }
    return 0;
}
