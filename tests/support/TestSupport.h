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

// A small tmpfs mounted on `folder` for the life of the object, when this process may mount one
// (root on the host or in a private mount namespace); tests that need a full or read-only file
// system skip when mounted() is false.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string& folder, const char* options);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool Remount(unsigned long flags, const char* options);
    [[nodiscard]] bool mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};

// The names in a folder (hidden ones included), sorted.
[[nodiscard]] std::vector<std::string> FilesIn(const std::filesystem::path& folder);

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

// As RunProgram, with standard output and standard error kept apart.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};
[[nodiscard]] ProgramRun RunProgramSplit(const std::string& program, const std::vector<std::string>& arguments,
                                         const std::vector<std::string>& extraEnvironment = {});

// Hostile JPEG files made from good ones. A progressive file whose last scan is repeated `copies`
// more times (libjpeg only warns about such a progression and decodes every scan, which is what makes
// these files slow); a baseline file with its frame header (SOF0) given twice. Empty when the input
// lacks the markers.
[[nodiscard]] std::string JpegWithRepeatedScan(const std::string& progressive, int copies);
[[nodiscard]] std::string JpegWithSecondFrameHeader(const std::string& baseline);

// What ImageMagick decodes from a file, as 32-bit pixels with blue in the low byte; empty when it fails.
[[nodiscard]] std::vector<std::uint32_t> ImageMagickBgra(const std::string& path);

}  // namespace brivel::test
