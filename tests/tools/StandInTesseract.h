#pragma once
// A stand-in for the tesseract program, written by the test as a small shell script: it records the
// arguments it was given and a copy of the image, then writes a text, writes nothing, or waits until
// it is ended. Header-only, shared by the runner's and the window's tests.
#include "TestSupport.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace brivel::test {

enum class StandInMode { WriteText, WriteNothing, WaitUntilEnded };

// What the stand-in writes in WriteText mode: two lines and tesseract's closing form feed.
inline constexpr const char* kStandInText = "Hello\nWorld\n\f";

class StandInTesseract {
public:
    StandInTesseract(const TempDir& dir, StandInMode mode) : record_(dir.File("record")) {
        std::ostringstream script;
        script << "#!/bin/sh\n"
               << "mkdir -p '" << record_ << "'\n"
               << "printf '%s\\n' \"$@\" > '" << record_ << "/arguments'\n"
               << "cp \"$1\" '" << record_ << "/image.png'\n";
        switch (mode) {
            case StandInMode::WriteText:
                script << "printf 'Hello\\nWorld\\n\\f' > \"$2.txt\"\n";
                break;
            case StandInMode::WriteNothing:
                script << "exit 1\n";
                break;
            case StandInMode::WaitUntilEnded:
                // exec: the pid recorded is the process the viewer has to end, not a shell around it.
                script << "echo $$ > '" << record_ << "/pid'\nexec sleep 60\n";
                break;
        }
        path_ = dir.File("tesseract-stand-in");
        WriteFile(path_, script.str());
        chmod(path_.c_str(), 0700);
    }

    [[nodiscard]] const std::string& Path() const { return path_; }
    [[nodiscard]] std::vector<std::string> Arguments() const {
        std::vector<std::string> lines;
        std::ifstream in(record_ + "/arguments");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    [[nodiscard]] std::string ImageCopy() const { return record_ + "/image.png"; }
    [[nodiscard]] std::string PidFile() const { return record_ + "/pid"; }

private:
    std::string record_;
    std::string path_;
};

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

}  // namespace brivel::test
