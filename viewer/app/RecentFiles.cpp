/*
 * Keeps the recent-file entries in memory and copies them to and from numbered values in the
 * settings store. Read replaces the entries held, while Add changes memory alone, so a new entry
 * outlives the object only after Write. The bookmark functions go straight to the store and share
 * no state with the list.
 */
#include "RecentFiles.h"

#include "SettingsStore.h"

#include <algorithm>
#include <string>

namespace brivel {
namespace {

std::string ValueName(int index) { return "File" + std::to_string(index + 1); }

}  // namespace

void RecentFileList::Read() {
    entries_.clear();
    for (int i = 0; i < kCapacity; ++i) {
        std::string path = ReadSettingText(kRecentFilesKey, ValueName(i).c_str(), kPathTextCapacity, "");
        if (path.empty()) break;
        entries_.push_back(std::move(path));
    }
}

bool RecentFileList::Write() const {
    // The write stands left of &&, so one failed entry still lets the later ones be stored.
    bool ok = true;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        ok = WriteRegistryText(SettingsRoot::CurrentUser, kRecentFilesKey, ValueName(static_cast<int>(i)).c_str(),
                               entries_[i].c_str()) && ok;
    return ok;
}

void RecentFileList::Add(const std::string& path) {
    if (path.empty()) return;
    entries_.erase(std::remove(entries_.begin(), entries_.end(), path), entries_.end());
    entries_.insert(entries_.begin(), path);
    if (entries_.size() > static_cast<std::size_t>(kCapacity)) entries_.resize(kCapacity);
}

std::string RecentFileList::DisplayName(const std::string& path, std::size_t maxLength) {
    if (path.size() <= maxLength) return path;
    const auto lastSlash = path.find_last_of('/');
    if (lastSlash == std::string::npos) return path;
    const std::string name = path.substr(lastSlash + 1);
    const std::string root = path[0] == '/' ? "/" : "";
    const std::string dots = root + "...";
    // The 1 counts the slash between the dots and the name.
    if (dots.size() + 1 + name.size() > maxLength) return name;
    // Take whole trailing folders while they fit.
    std::string tail = "/" + name;
    std::size_t end = lastSlash;
    // With a limit of 20, "/data/photos/trip/sea.jpg" (25 bytes) becomes "/.../trip/sea.jpg":
    // adding "/trip" makes 17, but "/photos" would make 24. Each part keeps its leading slash, so
    // the pieces join without separators.
    while (end > 0) {
        const auto start = path.find_last_of('/', end - 1);
        if (start == std::string::npos) break;
        const std::string part = path.substr(start, end - start);
        if (dots.size() + part.size() + tail.size() > maxLength) break;
        tail = part + tail;
        end = start;
    }
    return dots + tail;
}

bool DeleteStoredRecentFiles() { return DeleteRegistryTree(SettingsRoot::CurrentUser, kRecentFilesKey); }

std::string ReadBookmark() { return ReadSettingText("LastBookmark", kPathTextCapacity, ""); }

bool WriteBookmark(const std::string& path) {
    return WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "LastBookmark", path.c_str());
}

}  // namespace brivel
