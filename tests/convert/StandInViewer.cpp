/*
 * Installs a shell script that plays the viewer and reads back how it was called. The constructor
 * writes it as an executable into the folder; each run then leaves one file in "calls", named by
 * its process id, and Calls() turns those files into sorted argument lists. The folder on disk is
 * all that the two sides share.
 */
#include "StandInViewer.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "TestSupport.h"

namespace brivel::test {
namespace {

// A record gets its final name only once complete, so Calls() can tell it from one still being
// written. "exec" puts the sleep in the script's own process, so killing the script ends the sleep
// too.
constexpr const char* kScript = R"SCRIPT(#!/bin/sh
here=$(dirname "$0")
call="$here/calls/$$"
printf '%s\0' "$@" > "$call.part" && mv "$call.part" "$call"
previous=""
last=""
for argument in "$@"; do previous=$last; last=$argument; done
if [ "$1" = "-convert" ]; then input=$previous; output=$last; else input=$last; output=""; fi
: > "$here/started-$(basename "$input")"
what=$(head -c 64 "$input" 2>/dev/null)
case "$what" in
  write*) printf 'written by the stand-in..' > "$output"; exit 0 ;;
  withhold*) exit 0 ;;
  half*) printf 'hal' > "$output"; exit 1 ;;
  crash*) printf 'written by the stand-in..' > "$output"; kill -KILL $$ ;;
  hang*) exec sleep 600 ;;
  wait:*)
    other=${what#wait:}
    other=${other%% *}
    tries=0
    while [ ! -e "$here/started-$other" ]; do
      tries=$((tries + 1))
      if [ $tries -gt 1000 ]; then exit 1; fi
      sleep 0.01
    done
    printf 'written by the stand-in..' > "$output"; exit 0 ;;
esac
exit 1
)SCRIPT";

}  // namespace

StandInViewer::StandInViewer(const std::string& folder) : folder_(folder), path_(folder + "/Brivel") {
    std::filesystem::create_directories(folder + "/calls");
    WriteFile(path_, kScript);
    ::chmod(path_.c_str(), 0755);
}

std::vector<std::vector<std::string>> StandInViewer::Calls() const {
    std::vector<std::vector<std::string>> calls;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ + "/calls")) {
        if (entry.path().extension() == ".part") continue;
        const std::string bytes = ReadFile(entry.path().string());
        std::vector<std::string> arguments;
        std::size_t start = 0;
        // A NUL ends each argument, so spaces, newlines and empty arguments survive: "a" and ""
        // are stored as a, NUL, NUL.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\0') {
                arguments.push_back(bytes.substr(start, i - start));
                start = i + 1;
            }
        calls.push_back(std::move(arguments));
    }
    std::sort(calls.begin(), calls.end());
    return calls;
}

}  // namespace brivel::test
