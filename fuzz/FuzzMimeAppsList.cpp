// The mimeapps.list editor reads a file that belongs to the user and to every other program that sets
// defaults. Whatever it holds, the edit must not crash, must leave the file alone when no type is
// chosen, and must be finished after one pass (a second pass changes nothing). Reading back which
// types name the entry must find every type just chosen.
#include "MimeAppsList.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (brivel::SetDefaultApplications(text, {}, "brivel.desktop") != text) std::abort();
    const std::vector<std::string> types = {"image/png", "image/jpeg", "image/qoi"};
    const std::string once = brivel::SetDefaultApplications(text, types, "brivel.desktop");
    if (brivel::SetDefaultApplications(once, types, "brivel.desktop") != once) std::abort();
    const std::vector<std::string> found = brivel::TypesWithDefault(once, "brivel.desktop");
    for (const std::string& type : types)
        if (std::find(found.begin(), found.end(), type) == found.end()) std::abort();
    return 0;
}
