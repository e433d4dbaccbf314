/*
 * Collects the paths in one folder whose extension belongs to a given set. Search rebuilds the set
 * and empties the previous result before it opens the folder, so an early return leaves nothing
 * stale. The paths then stay in the object until TakeFound moves them out.
 */
#include "SrchDir.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

namespace brivel {
namespace {

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

void CSrchDir::SetExtensions(const std::string& patternList) {
    extensions_.clear();
    std::size_t start = 0;
    while (start <= patternList.size()) {
        std::size_t end = patternList.find_first_of(" ;*", start);
        if (end == std::string::npos) end = patternList.size();
        // Adjacent separators leave empty tokens, which are dropped: in "*.webp;*.jpg" the ";" and
        // the "*" touch.
        if (end > start) {
            std::string token = patternList.substr(start, end - start);
            if (token != ".lst") extensions_.insert(LowerAscii(std::move(token)));
        }
        start = end + 1;
    }
}

bool CSrchDir::Accepts(const char* name) const {
    const char* dot = std::strrchr(name, '.');
    if (!dot) return false;
    // The dot is part of the key, as the tokens keep theirs, so "A.JPG" looks up ".jpg".
    return extensions_.count(LowerAscii(dot)) != 0;
}

int CSrchDir::Search(const std::string& folder, const std::string& patternList) {
    SetExtensions(patternList);
    found_.clear();
    if (folder.empty()) return 0;
    std::string prefix = folder;
    if (prefix.back() != '/') prefix += '/';
    DIR* dir = opendir(prefix.c_str());
    if (!dir) return 0;
    while (const dirent* entry = readdir(dir)) {
        if (!Accepts(entry->d_name)) continue;
        std::string path = prefix + entry->d_name;
        // Sub-folders are skipped, also when a link leads to one. The entry type saves a stat per file
        // where the file system reports it.
        if (entry->d_type == DT_DIR) continue;
        // stat follows links, so a link to a folder is caught here; when stat fails, as for a
        // dangling link, the path is still listed.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info;
            if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
        }
        found_.push_back(std::move(path));
    }
    closedir(dir);
    return static_cast<int>(found_.size());
}

}  // namespace brivel
