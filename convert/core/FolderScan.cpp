/*
 * Walks a folder with readdir and collects the paths of matching files. Each entry is first
 * classified, then entered, tested against the filter or dropped. Recursive calls append to the
 * same vector, so a subfolder's files land between those of its parent.
 */
#include "FolderScan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "ConvertRules.h"

namespace brivel::convert {
namespace {

enum class EntryKind { Folder, File, Other };

// What an entry is, without following a link to a folder.
EntryKind KindOf(const std::string& path, unsigned char type) {
    if (type == DT_DIR) return EntryKind::Folder;
    if (type == DT_REG) return EntryKind::File;
    // Some file systems report DT_UNKNOWN for every entry, so that type, like a link, needs the
    // lstat below.
    if (type != DT_LNK && type != DT_UNKNOWN) return EntryKind::Other;
    struct stat info {};
    // stat would report a link to a folder as the folder itself, and Scan would then enter it.
    if (::lstat(path.c_str(), &info) != 0) return EntryKind::Other;
    if (S_ISDIR(info.st_mode)) return EntryKind::Folder;
    if (S_ISREG(info.st_mode)) return EntryKind::File;
    if (!S_ISLNK(info.st_mode)) return EntryKind::Other;
    // A link: taken when it leads to a regular file; a link to a folder is never entered.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? EntryKind::File : EntryKind::Other;
}

void Scan(const std::string& folder, bool recursive, const std::string& filter, std::vector<std::string>& found) {
    // Closes the listing on every return. It stays open while subfolders are scanned, so each
    // level of depth holds one descriptor.
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), &::closedir);
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing.get())) {
        const char* name = entry->d_name;
        // Both are folders: entering "." would scan the same folder again without end.
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        const std::string path = JoinPath(folder, name);
        switch (KindOf(path, entry->d_type)) {
            case EntryKind::Folder:
                if (recursive) Scan(path, recursive, filter, found);
                break;
            case EntryKind::File:
                // The filter sees the bare name, the result gets the joined path.
                if (FilterMatches(filter, name)) found.push_back(path);
                break;
            case EntryKind::Other:
                break;
        }
    }
}

}  // namespace

std::vector<std::string> ScanFolder(const std::string& folder, bool recursive, const std::string& filter) {
    std::vector<std::string> found;
    Scan(folder, recursive, filter, found);
    return found;
}

}  // namespace brivel::convert
