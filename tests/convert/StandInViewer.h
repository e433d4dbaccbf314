#pragma once
// A stand-in for the viewer, as a shell script in a test folder. It records the arguments of every
// call and then does what the first word of its input file says:
//   "write"    writes a 25-byte output and exits 0
//   "withhold" exits 0 without writing anything
//   "half"     writes 3 bytes of output and exits 1
//   "crash"    writes a whole output and then kills itself
//   "hang"     waits until it is killed
//   "wait:N"   waits (at most 10 s) until the call for the input named N has started, then writes
// anything else exits 1. Every call first creates "started-<input name>" in the script's folder.
#include <string>
#include <vector>

namespace brivel::test {

class StandInViewer {
public:
    // Writes the script into `folder`.
    explicit StandInViewer(const std::string& folder);

    [[nodiscard]] const std::string& Path() const { return path_; }
    // The argument lists of the calls so far, in no particular order.
    [[nodiscard]] std::vector<std::vector<std::string>> Calls() const;

    // The size of the output that "write" makes.
    static constexpr int kOutputSize = 25;

private:
    std::string folder_;
    std::string path_;
};

}  // namespace brivel::test
