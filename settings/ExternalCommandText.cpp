/*
 * Converts an external command between its stored text and a type with a value; "COPY /tmp"
 * becomes CopyTo with "/tmp" and back.
 */
#include "ExternalCommandText.h"

namespace brivel {
namespace {

constexpr const char* kCopyPrefix = "COPY ";
constexpr const char* kMovePrefix = "MOVE ";
// Both prefixes must have exactly this length, blank included, or parsing would cut the folder
// wrongly.
constexpr std::size_t kPrefixLength = 5;

}  // namespace

ExternalCommand ParseExternalCommand(const std::string& stored) {
    if (stored.starts_with(kCopyPrefix)) return {CommandType::CopyTo, stored.substr(kPrefixLength)};
    if (stored.starts_with(kMovePrefix)) return {CommandType::MoveTo, stored.substr(kPrefixLength)};
    return {CommandType::Run, stored};
}

std::string StoredText(const ExternalCommand& command) {
    switch (command.type) {
    case CommandType::CopyTo: return kCopyPrefix + command.value;
    case CommandType::MoveTo: return kMovePrefix + command.value;
    case CommandType::Run: break;
    }
    return command.value;
}

}  // namespace brivel
