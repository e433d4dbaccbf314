#pragma once
// Changes the default applications of a mimeapps.list without disturbing anything else in it. The
// file belongs to the user and to every other program that sets defaults, so only the keys asked for
// change; comments, other groups, other keys, their order, spacing and line ends stay byte for byte.
#include <string>
#include <vector>

namespace brivel {

// The text of a mimeapps.list in which `desktopId` comes first for each of `mimeTypes` in the
// "[Default Applications]" group. A type that already has defaults keeps them after `desktopId`
// (so the previous choice is next in line); a type without a line gets one at the end of the group;
// a file without the group gets it at its end.
[[nodiscard]] std::string SetDefaultApplications(const std::string& text, const std::vector<std::string>& mimeTypes,
                                                 const std::string& desktopId);

// The MIME types for which a "[Default Applications]" group of the text lists `desktopId` anywhere
// in its value, in the order of the file, each once.
[[nodiscard]] std::vector<std::string> TypesWithDefault(const std::string& text,
                                                        const std::string& desktopId);

}  // namespace brivel
