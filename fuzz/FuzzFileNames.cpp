// File names and external command values come from outside: the names of files on disk and the
// text another program (the settings editor, a hand-edited file) stored. Whatever they hold, the
// rename rules never produce a path outside the file's folder and the value parser keeps the text.
#include "ExternalCommands.h"
#include "FileOperations.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::string decoded = brivel::DecodeRenameName(text);
    if (decoded.size() > text.size()) std::abort();
    if (brivel::DecodeRenameName(decoded) != decoded) std::abort();  // nothing left to decode

    const std::string current = "/pictures/holiday.jpg";
    if (const auto target = brivel::RenameTarget(current, text)) {
        const std::string name = target->substr(std::string("/pictures/").size());
        if (target->rfind("/pictures/", 0) != 0 || name.empty() || name == "." || name == ".." ||
            name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
            std::abort();
    }

    const brivel::ExternalCommand command = brivel::ParseExternalCommand(text);
    switch (command.kind) {
        case brivel::ExternalKind::CopyTo:
        case brivel::ExternalKind::MoveTo:
            if (command.target.empty() || text.substr(5) != command.target) std::abort();
            break;
        case brivel::ExternalKind::Run:
            if (command.target != text) std::abort();
            break;
        case brivel::ExternalKind::None:
            break;
    }
    if (const auto menu = brivel::ExternalMenuText(19, text, text); menu && menu->rfind(text, 0) != 0)
        std::abort();
    const std::string destination = brivel::DestinationInFolder(text, current);
    if (destination.size() < std::string("/holiday.jpg").size() ||
        destination.compare(destination.size() - 12, 12, "/holiday.jpg") != 0)
        std::abort();
    return 0;
}
