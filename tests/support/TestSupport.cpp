/*
 * Gives tests their surroundings: scratch folders and mounts, redirected environment variables,
 * file helpers, child processes and altered JPEG bytes. The settings and home redirections each
 * build on a temporary folder and change the environment of the whole process, so children started
 * later inherit them, and overlapping settings objects must end in reverse order of creation. Both
 * program runners go through one spawn helper, then read the child's pipes to the end before
 * collecting its exit status. The ImageMagick decoder is built on the first of those runners and
 * on the file reader.
 */
#include "TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace brivel::test {

TempDir::TempDir() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable string
    // and holds the real folder name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "brivel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // Every call here takes the error code, because an exception leaving a destructor would end
    // the test program. The walk enters a folder only on the increment, after that folder has its
    // permissions back.
    std::error_code error;
    // Tests may leave read-only folders behind; give write access back before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
    // The walk yields only what lies below the folder, so the folder itself needs its own call.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 error);
    std::filesystem::remove_all(path_, error);
}

PrivateSettings::PrivateSettings() {
    if (const char* value = std::getenv("XDG_CONFIG_HOME")) {
        // Copied at once, since the setenv below may invalidate the pointer getenv returned. The
        // flag keeps a variable that was set but empty apart from one that was unset.
        previous_ = value;
        hadPrevious_ = true;
    }
    setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
}

// Runs before the member folder is destroyed, so the variable stops naming the folder before it is
// removed.
PrivateSettings::~PrivateSettings() {
    if (hadPrevious_)
        setenv("XDG_CONFIG_HOME", previous_.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

const std::filesystem::path& UsePrivateHomeForProcess() {
    static const TempDir home;
    // Initialised once, after the folder above that it uses; later calls skip the lambda and
    // return the same path.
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

SmallFileSystem::SmallFileSystem(const std::string& folder, const char* options) : folder_(folder) {
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options) == 0;
}

SmallFileSystem::~SmallFileSystem() {
    // MNT_DETACH takes the mount out of the tree even while files on it are still open, where a
    // plain unmount would fail as busy.
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

bool SmallFileSystem::Remount(unsigned long flags, const char* options) {
    // MS_REMOUNT changes the existing mount and keeps its files, so a test can fill it first and
    // then pass MS_RDONLY.
    return ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | flags, options) == 0;
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder)) names.push_back(item.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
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
    // Normalising folds the "..": a source tree at /work/brivel gives /work/shared/corpora. A
    // folder named by the environment variable is returned without this check.
    return std::filesystem::is_directory(candidate, error) ? candidate.lexically_normal().string() : "";
}

namespace {

// The environment of this process with `extra` applied: "NAME=value" sets, "NAME=" alone removes.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    for (const auto& item : extra) {
        // The name keeps its '=', so "A=1" replaces "A=0" but leaves "AB=2" alone.
        const auto name = item.substr(0, item.find('=') + 1);
        std::erase_if(environment, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        if (item.back() != '=') environment.push_back(item);  // "NAME=" alone removes NAME
    }
    return environment;
}

// Starts `program` (looked up on PATH) with the given file actions and environment changes; the
// child's id, or -1 when it could not be started.
pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& extraEnvironment, const posix_spawn_file_actions_t& actions) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // envp points into these strings, so they must stay alive and unmoved until the spawn call
    // returns.
    std::vector<std::string> environment = ChildEnvironment(extraEnvironment);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    return posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0 ? child : -1;
}

}  // namespace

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
    const pid_t child = SpawnProgram(program, arguments, extraEnvironment, actions);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the write end, or the read below would never see end of
    // file. After a failed spawn no writer is left and the loop ends at once.
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t got;
    // Drained even when the caller wants no output, and before waitpid, because a child blocked on
    // a full pipe would never exit.
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        if (output) output->append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    if (child < 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) < 0) return -1;
    // A child killed by a signal reports 128 plus its number, as shells do: SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string JpegWithRepeatedScan(const std::string& progressive, int copies) {
    const auto lastScan = progressive.rfind("\xFF\xDA");
    const auto end = progressive.rfind("\xFF\xD9");
    if (lastScan == std::string::npos || end == std::string::npos || end < lastScan) return {};
    // Runs from the last start-of-scan marker up to the end-of-image marker. With a 500-byte scan
    // and 3 copies, the result grows by 1500 bytes before the end marker is put back.
    const std::string scan = progressive.substr(lastScan, end - lastScan);
    std::string result = progressive.substr(0, end);
    for (int i = 0; i < copies; ++i) result += scan;
    return result + "\xFF\xD9";
}

std::string JpegWithSecondFrameHeader(const std::string& baseline) {
    const auto sof = baseline.find("\xFF\xC0");
    if (sof == std::string::npos || sof + 4 > baseline.size()) return {};
    // The big-endian length counts its own two bytes but not the marker. A three-component header
    // has length 17, so 19 bytes are repeated. The casts stop bytes above 0x7F from being
    // sign-extended.
    const std::size_t length =
        (static_cast<unsigned char>(baseline[sof + 2]) << 8) | static_cast<unsigned char>(baseline[sof + 3]);
    const std::size_t end = sof + length + 2;
    if (end > baseline.size()) return {};
    return baseline.substr(0, end) + baseline.substr(sof, length + 2) + baseline.substr(end);
}

ProgramRun RunProgramSplit(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& extraEnvironment) {
    ProgramRun run;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0) return run;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const pid_t child = SpawnProgram(program, arguments, extraEnvironment, actions);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    // Both pipes are drained together, so a child that fills one while we wait on the other cannot stall.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0 && poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            // A closed pipe has fd -1, which poll ignores. POLLHUP also leads to a read, since
            // data may remain after the child closes its end; a read of 0 then retires the pipe.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Closes whatever is still open when poll itself failed and ended the loop early.
    for (const auto& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
    if (child < 0) return run;
    int status = 0;
    if (waitpid(child, &status, 0) < 0) return run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

std::vector<std::uint32_t> ImageMagickBgra(const std::string& path) {
    // The scratch file sits beside the input, so that folder must be writable.
    const std::string raw = path + ".bgra.raw";
    if (RunProgram("/usr/bin/convert", {path, "-depth", "8", "bgra:" + raw}) != 0) return {};
    const std::string bytes = ReadFile(raw);
    std::filesystem::remove(raw);
    std::vector<std::uint32_t> pixels(bytes.size() / 4);
    // On a little-endian machine the bytes 10 20 30 FF (blue, green, red, alpha) become
    // 0xFF302010.
    std::memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
    return pixels;
}

}  // namespace brivel::test
