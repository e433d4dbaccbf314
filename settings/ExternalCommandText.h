#pragma once
// The stored form of an external command ("External%d"): "COPY " or "MOVE " followed by a folder, or
// any other text naming the program to run. The prefixes are matched case-sensitively, and the folder
// is everything after them, untrimmed.
#include <string>

namespace brivel {

// The command editor's type list, in its order.
enum class CommandType { Run = 0, CopyTo = 1, MoveTo = 2 };

struct ExternalCommand {
    CommandType type = CommandType::Run;
    std::string value;  // the program, or the folder of a copy or move
};

[[nodiscard]] ExternalCommand ParseExternalCommand(const std::string& stored);
[[nodiscard]] std::string StoredText(const ExternalCommand& command);

}  // namespace brivel
