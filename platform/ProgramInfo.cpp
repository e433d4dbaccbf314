/*
 * Returns the build's version text and searches two places on disk for the README.
 */
#include "ProgramInfo.h"

#include "BrivelVersion.h"

#include <sys/stat.h>

namespace brivel {
namespace {

bool IsRegularFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

const char* BrivelVersion() {
    return BRIVEL_VERSION;
}

std::string ReadmePath(const std::string& programFolder) {
    if (programFolder.empty()) return {};
    const std::string candidates[] = {
        programFolder + "/" + BRIVEL_DOC_FROM_PROGRAM_FOLDER + "/README.md",
        programFolder + "/README.md",
    };
    // The order decides: the documentation folder wins over a copy beside the programs. A folder
    // or dangling link named README.md is passed over.
    for (const std::string& candidate : candidates)
        if (IsRegularFile(candidate)) return candidate;
    return {};
}

}  // namespace brivel
