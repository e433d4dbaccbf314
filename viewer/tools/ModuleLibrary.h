#pragma once
// The outside modules of the viewer (Barcode.so, Riot.so) are opened when a command needs them and
// closed when it is done, so a module installed or replaced while the viewer runs is used at the next
// command. A module is looked for in the program folder first, then through the library search path.
#include <memory>
#include <string>

namespace brivel {

class ModuleLibrary {
public:
    // The module `fileName` ("Barcode.so"), or null when it cannot be opened.
    [[nodiscard]] static std::unique_ptr<ModuleLibrary> Open(const std::string& fileName);
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    // An exported function by name, or null.
    [[nodiscard]] void* Symbol(const char* name) const;

private:
    explicit ModuleLibrary(void* handle) : handle_(handle) {}
    void* handle_;
};

// Where modules are looked for before the library search path: the program folder, unless a test
// named another folder (an empty text goes back to the program folder).
[[nodiscard]] std::string ModuleFolder();
void SetModuleFolder(const std::string& folder);

// The outcome of binding a module's function, shared by the modules' commands.
enum class ModuleBinding { Bound, Missing, Unsupported };

}  // namespace brivel
