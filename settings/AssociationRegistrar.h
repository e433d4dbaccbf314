#pragma once
// Registers the viewer for chosen file types for the current user: its desktop entry in
// <data>/applications, MIME types the system lacks in <data>/mime/packages, the defaults in
// <config>/mimeapps.list, then the desktop's caches through update-mime-database and
// update-desktop-database. Every file is replaced in one step; the previous mimeapps.list is kept as
// mimeapps.list.bak.
#include <string>
#include <vector>

namespace brivel {

// The user's data and configuration folders ($XDG_DATA_HOME, $XDG_CONFIG_HOME, or ~/.local/share
// and ~/.config where they are unset or not absolute).
struct UserFolders {
    std::string data;
    std::string config;
};
[[nodiscard]] UserFolders CurrentUserFolders();

// Registers `extensions` (upper case, as the page lists them) for the program `viewerPath`. All of
// them are attempted; false when anything failed, including an update program that is missing or
// reports an error. Nothing is written for an empty list. The desktop entry claims the types
// registered now and those registered before (the list's defaults that name it), and no others, so
// every other type keeps the application it had.
[[nodiscard]] bool RegisterExtensions(const std::string& viewerPath, const std::vector<std::string>& extensions,
                                      const UserFolders& folders);

}  // namespace brivel
