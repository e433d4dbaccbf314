#pragma once
// The desktop's own ways of starting things (GIO): a ".desktop" entry with files, and a document with
// the default application for its type. Kept apart from the Qt code: GIO's headers and Qt's keywords
// do not mix.
#include <string>
#include <vector>

namespace brivel {

// Launches the entry's program by its Exec line (no shell: GIO splits the line itself) with the
// files. False when the entry cannot be read or nothing was started.
bool LaunchDesktopEntry(const std::string& desktopFile, const std::vector<std::string>& files);

// Opens a file with the default application the desktop has for its type. False when there is none
// or it could not be started.
bool OpenWithDefaultApplication(const std::string& path);

}  // namespace brivel
