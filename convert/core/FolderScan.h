#pragma once
// Collecting the files of a folder for the queue.
#include <string>
#include <vector>

namespace brivel::convert {

// The regular files of `folder` whose names the filter takes (FilterMatches), in the order the file
// system lists them. With `recursive`, each subfolder is scanned where its entry comes (depth
// first). A symbolic link counts as what it points to when that is a regular file; links to folders
// are not followed, so a link loop cannot make the scan endless. Folders that cannot be read are
// passed over.
[[nodiscard]] std::vector<std::string> ScanFolder(const std::string& folder, bool recursive, const std::string& filter);

}  // namespace brivel::convert
