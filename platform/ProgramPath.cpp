/*
 * Asks the kernel for the running executable and cuts off its file name.
 */
#include "ProgramPath.h"

#include <filesystem>
#include <system_error>

namespace brivel {

std::string ProgramPath() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string ProgramFolder() {
    const std::string path = ProgramPath();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    // For "/tool" the slash is at 0, where substr would give an empty folder.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace brivel
