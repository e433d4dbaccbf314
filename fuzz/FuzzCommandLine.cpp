// The command line as a single text and as argv elements (separated by NUL bytes in the input).
#include "CommandLine.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string line(text.c_str());  // the single-text form ends at the first NUL
    brivel::CommandLine parsed = brivel::ParseCommandText(line);
    brivel::DeriveCropCorners(parsed);

    std::vector<std::string> elements;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '\0') {
            elements.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    std::vector<const char*> argv{"Brivel"};
    for (const auto& element : elements) argv.push_back(element.c_str());
    brivel::CommandLine fromArgv =
        brivel::ParseCommandTokens(brivel::TokensFromArgv(static_cast<int>(argv.size()), argv.data()));
    brivel::DeriveCropCorners(fromArgv);
    return 0;
}
