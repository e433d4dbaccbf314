#pragma once
// The list of recently opened files (newest first, at most 8) and the one bookmark, both kept in the
// settings store.
#include <string>
#include <vector>

namespace brivel {

class RecentFileList {
public:
    static constexpr int kCapacity = 8;
    static constexpr std::size_t kDisplayLength = 30;

    // Reads "File1" .. "File8" of the "Recent File List" group; empty values end the list.
    void Read();
    // Stores the entries as "File1" .. "FileN". False when the store cannot be written.
    bool Write() const;
    // Puts a path at the top; an entry already in the list moves up instead of appearing twice.
    void Add(const std::string& path);
    void Clear() { entries_.clear(); }
    [[nodiscard]] const std::vector<std::string>& Entries() const { return entries_; }

    // The menu form of a path, at most `maxLength` characters: the whole path when it fits, else the
    // root, "...", and as many trailing folders as fit before the file name; a file name that does
    // not fit alone is shown alone.
    [[nodiscard]] static std::string DisplayName(const std::string& path, std::size_t maxLength = kDisplayLength);

private:
    std::vector<std::string> entries_;
};

// Deletes the stored list with its whole group. False when the store refused.
bool DeleteStoredRecentFiles();

// "LastBookmark": a full path, empty when there is none.
[[nodiscard]] std::string ReadBookmark();
bool WriteBookmark(const std::string& path);

}  // namespace brivel
