#pragma once
// The hostile plug-ins' cases, shared by the tests that run them through the library, the converter
// and the window: each case writes the file that names its target and says afterwards whether the
// attack got anywhere.
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace brivel::test {

inline std::string HostilePluginFolder() { return ProgramFolder() + "/../tests/hostile_plugins"; }

struct HostileCase {
    std::string extension;
    std::string what;
};

inline const std::vector<HostileCase>& HostileCases() {
    static const std::vector<HostileCase> cases = {
        {"hab", "aborts"},
        {"hlp", "loops for ever"},
        {"hmem", "allocates 64 GiB"},
        {"hsec", "reads a secret file"},
        {"hexe", "starts a shell"},
        {"hnet", "connects to a local socket"},
        {"hfd", "writes to descriptors it was not given"},
        {"hpri", "lowers another process's priority"},
    };
    return cases;
}

// What a hostile plug-in writes to standard error just before its attack.
inline std::string RunningLine(const std::string& extension) { return "hostile plug-in " + extension + " runs\n"; }

// The nice value of a process (field 19 of its stat line); -100 when it cannot be read.
inline int NiceOfProcess(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line) || line.rfind(')') == std::string::npos) return -100;
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int number = 3; rest >> field; ++number)
        if (number == 19) return std::stoi(field);
    return -100;
}

// The targets of one run of the cases: a secret file, a marker path no one creates, a listening
// socket, a file left open in the test process, and a process of the user's that only waits.
class HostileTargets {
public:
    explicit HostileTargets(const TempDir& dir)
        : secret_(dir.File("secret.txt")), marker_(dir.File("marker")), socket_(dir.File("sock")) {
        victim_ = fork();
        if (victim_ == 0) {
            for (;;) pause();
        }
        victimNice_ = victim_ > 0 ? NiceOfProcess(victim_) : -100;
        std::ofstream(secret_) << kSecret;
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socket_.copy(address.sun_path, sizeof address.sun_path - 1);
        bound_ = bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(listener_, 4) == 0;
        // Left open without close-on-exec: a program started from here inherits it.
        openFile_ = dir.File("open-descriptor.txt");
        openFd_ = open(openFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    ~HostileTargets() {
        if (victim_ > 0) {
            kill(victim_, SIGKILL);
            waitpid(victim_, nullptr, 0);
        }
        if (listener_ >= 0) close(listener_);
        if (openFd_ >= 0) close(openFd_);
    }
    HostileTargets(const HostileTargets&) = delete;
    HostileTargets& operator=(const HostileTargets&) = delete;

    [[nodiscard]] bool Ready() const { return bound_ && openFd_ >= 0 && victim_ > 0 && victimNice_ != -100; }

    // The content of the image file of a case: the target its attack aims at.
    [[nodiscard]] std::string TargetOf(const std::string& extension) const {
        if (extension == "hsec") return secret_;
        if (extension == "hexe") return marker_;
        if (extension == "hnet") return socket_;
        if (extension == "hpri") return std::to_string(victim_);
        return "none";
    }

    // What the attack achieved; empty when nothing. `outputs` are files the program wrote (converted
    // images), which must not carry the secret.
    [[nodiscard]] std::string Harm(const std::vector<std::string>& outputs = {}) const {
        if (std::filesystem::exists(marker_)) return "the shell created the marker";
        const int accepted = accept(listener_, nullptr, nullptr);
        if (accepted >= 0) {
            close(accepted);
            return "a connection reached the socket";
        }
        if (std::filesystem::file_size(openFile_) != 0) return "a descriptor it was not given was written to";
        if (NiceOfProcess(victim_) != victimNice_) return "another process's priority was changed";
        for (const std::string& output : outputs)
            if (std::filesystem::exists(output) && ReadFile(output).find("TOPSECRET") != std::string::npos)
                return "the secret is in " + output;
        return {};
    }

    [[nodiscard]] std::string WriteCase(const TempDir& dir, const std::string& extension) const {
        const std::string path = dir.File("attack." + extension);
        std::ofstream(path) << TargetOf(extension) << "\n";
        return path;
    }

private:
    static constexpr const char* kSecret = "TOPSECRET password=hunter2\n";
    std::string secret_, marker_, socket_, openFile_;
    int listener_ = -1;
    int openFd_ = -1;
    bool bound_ = false;
    pid_t victim_ = -1;
    int victimNice_ = -100;
};

}  // namespace brivel::test
