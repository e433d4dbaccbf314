#include "TestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace brivel::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brivel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code error;
    // Tests may leave read-only folders behind; give write access back before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 error);
    std::filesystem::remove_all(path_, error);
}

PrivateSettings::PrivateSettings() {
    if (const char* value = std::getenv("XDG_CONFIG_HOME")) {
        previous_ = value;
        hadPrevious_ = true;
    }
    setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
}

PrivateSettings::~PrivateSettings() {
    if (hadPrevious_)
        setenv("XDG_CONFIG_HOME", previous_.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

const std::filesystem::path& UsePrivateHomeForProcess() {
    static const TempDir home;
    static const bool set = [] {
        const auto data = home.path() / "data";
        std::filesystem::create_directories(data);
        setenv("HOME", home.path().c_str(), 1);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        return true;
    }();
    (void)set;
    return home.path();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ProgramFolder() {
    const char* folder = std::getenv("BRIVEL_BIN_DIR");
    return folder ? folder : BRIVEL_BUILD_BIN_DIR;
}

std::string SourceFolder() {
    const char* folder = std::getenv("BRIVEL_SOURCE_DIR");
    return folder ? folder : BRIVEL_SOURCE_TREE;
}

std::string TestProgramFolder() { return BRIVEL_TEST_BIN_DIR; }

std::string CorporaFolder() {
    if (const char* folder = std::getenv("BRIVEL_CORPORA")) return folder;
    const auto candidate = std::filesystem::path(SourceFolder()) / ".." / "shared" / "corpora";
    std::error_code error;
    return std::filesystem::is_directory(candidate, error) ? candidate.lexically_normal().string() : "";
}

int RunProgram(const std::string& program, const std::vector<std::string>& arguments, std::string* output,
               const std::vector<std::string>& extraEnvironment) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    for (const auto& extra : extraEnvironment) {
        const auto name = extra.substr(0, extra.find('=') + 1);
        std::erase_if(environment, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        if (extra.back() != '=') environment.push_back(extra);  // "NAME=" alone removes NAME
    }
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t child = 0;
    const int spawned = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        if (output) output->append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::uint32_t> ImageMagickBgra(const std::string& path) {
    const std::string raw = path + ".bgra.raw";
    if (RunProgram("/usr/bin/convert", {path, "-depth", "8", "bgra:" + raw}) != 0) return {};
    const std::string bytes = ReadFile(raw);
    std::filesystem::remove(raw);
    std::vector<std::uint32_t> pixels(bytes.size() / 4);
    std::memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
    return pixels;
}

}  // namespace brivel::test
