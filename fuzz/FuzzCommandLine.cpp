// The command line as a single text and as argv elements (separated by NUL bytes in the input).
#include "CommandLine.h"

#include <cstdint>
#include <cstdlib>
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

    // What the programs rely on: a thumbnail job that runs has a size and an output, and every
    // refused switch was a switch.
    for (const brivel::CommandLine* line : {&parsed, &fromArgv}) {
        const brivel::StartKind start = brivel::DecideStart(*line);
        if (start == brivel::StartKind::Windowless && line->mode == brivel::RunMode::Thumbnail &&
            (line->thumbnailSize < 1 || line->outputPath.empty()))
            std::abort();
        if (start == brivel::StartKind::UsageError && line->unknownSwitches.empty() &&
            line->mode != brivel::RunMode::Thumbnail)
            std::abort();
        for (const std::string& unknown : line->unknownSwitches)
            if (unknown.empty() || unknown.front() != '-') std::abort();
    }
    return 0;
}
