// The batch converter's rules on typed and found texts: the six crop fields, the filter and a file
// name (separated by NUL bytes in the input), and what is built from them.
#include <cstdint>
#include <string>
#include <vector>

#include "ConvertRules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brivel::convert;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '\0') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    parts.resize(8);

    CropFields fields{parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]};
    ConvertOptions options = OptionsForOutput(static_cast<int>(size % 12) - 1);
    options.crop = CropBoxFromFields(fields);
    options.qualityText = parts[0];
    const std::string& name = parts[7];
    (void)FilterMatches(parts[6], name);
    const std::string output = OutputPathFor(name, options.targetExtension);
    // The paths are the last two arguments, after "--", whatever they contain.
    const std::vector<std::string> arguments = ConvertArguments(options, name, output);
    if (arguments.size() < 3 || arguments[arguments.size() - 3] != "--" || arguments.back() != output) __builtin_trap();
    (void)SkipDecision(name, output, size % 2 == 0, size % 3 == 0);
    (void)FolderPart(name);
    (void)SizePercentage(size * 1000003u, text.empty() ? 0 : static_cast<unsigned char>(text[0]));
    return 0;
}
