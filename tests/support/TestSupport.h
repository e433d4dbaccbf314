#pragma once
// Shared test helpers: private temporary folders, a private settings store, the built programs.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace brivel::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Points XDG_CONFIG_HOME at a private temporary folder for the life of the object, so that no test
// touches the user's real settings.
class PrivateSettings {
public:
    PrivateSettings();
    ~PrivateSettings();
    [[nodiscard]] const std::filesystem::path& folder() const { return dir_.path(); }

private:
    TempDir dir_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// Points HOME and XDG_DATA_HOME at one private folder (with a "data" folder inside for the latter) for
// the rest of the test program, and returns it. GLib reads both once per process, so a test program
// that reaches GIO (the trash, the desktop's launchers) calls this before anything else does, from a
// static initialiser. The folder goes when the program ends.
const std::filesystem::path& UsePrivateHomeForProcess();

// Writes bytes to a file.
void WriteFile(const std::string& path, const std::string& bytes);
[[nodiscard]] std::string ReadFile(const std::string& path);

// Where the build put the programs (build/bin), and the source tree.
[[nodiscard]] std::string ProgramFolder();
[[nodiscard]] std::string SourceFolder();
// Where the test programs are (build/tests).
[[nodiscard]] std::string TestProgramFolder();

// The shared corpora folder beside the repository, or empty when it is not there.
[[nodiscard]] std::string CorporaFolder();

// Runs a program with arguments (no shell), waits, and returns its exit status (-1 if it could not
// start). Standard output and error are appended to *output when given.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               std::string* output = nullptr, const std::vector<std::string>& extraEnvironment = {});

// What ImageMagick decodes from a file, as 32-bit pixels with blue in the low byte; empty when it fails.
[[nodiscard]] std::vector<std::uint32_t> ImageMagickBgra(const std::string& path);

}  // namespace brivel::test
