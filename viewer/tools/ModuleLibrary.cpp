/*
 * Opens a shared library, first from a settable folder and then by the loader's own search, and
 * closes it together with the owning object.
 */
#include "ModuleLibrary.h"

#include "FileType.h"
#include "ProgramPath.h"

#include <dlfcn.h>

#include <mutex>

namespace brivel {
namespace {

std::mutex folderLock;
// Callers hold folderLock for as long as they use the reference.
std::string& ChosenFolder() {
    static std::string folder;
    return folder;
}

}  // namespace

std::string ModuleFolder() {
    std::lock_guard guard(folderLock);
    // The text is returned as a copy, made while the lock is held.
    return ChosenFolder().empty() ? ProgramFolder() : ChosenFolder();
}

void SetModuleFolder(const std::string& folder) {
    std::lock_guard guard(folderLock);
    ChosenFolder() = folder;
}

std::unique_ptr<ModuleLibrary> ModuleLibrary::Open(const std::string& fileName) {
    void* handle = nullptr;
    const std::string folder = ModuleFolder();
    if (!folder.empty()) handle = dlopen(AppendPathPart(folder, fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    // A bare name (no "/") makes the loader search LD_LIBRARY_PATH, its cache and the system folders.
    if (!handle) handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    return std::unique_ptr<ModuleLibrary>(new ModuleLibrary(handle));
}

ModuleLibrary::~ModuleLibrary() {
    // The handle is never null, since Open builds no object without one. Pointers obtained from
    // Symbol must not be called after this.
    dlclose(handle_);
}

void* ModuleLibrary::Symbol(const char* name) const {
    return dlsym(handle_, name);
}

}  // namespace brivel
