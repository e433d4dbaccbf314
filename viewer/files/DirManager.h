#pragma once
// The file list: the supported images of the current file's folder, or the entries of an image list
// file, sorted, with the current position and a shuffled order for random stepping.
//
// The list is built lazily: opening a file from a new place only marks it for a rescan, and the folder
// is read at the next navigation. Files that vanished since the scan are skipped by every step; when
// none is left, the steps return nothing.
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace brivel {

struct DirEntry {
    std::string path;     // full path of the file
    int randomOrder = 0;  // position in the shuffled order, a permutation of 0..count-1
};

class CDirManager {
public:
    // The generator is seeded from the clock.
    CDirManager();
    // A fixed seed, for reproducible shuffles in tests.
    explicit CDirManager(std::uint64_t seed);

    // What the list needs from the rest of the viewer, each read when needed:
    // the pattern list of the supported extensions, the viewer's current file path, and the path shown
    // before the current pasted image.
    std::function<std::string()> patternList;
    std::function<std::string()> currentPath;
    std::function<std::string()> pathBeforePaste;
    // Natural order (img2 before img10) instead of the plain case-insensitive one; the viewer sets it
    // from "DisableNumericSort".
    bool numericSort = false;

    // Replaces the list by the supported files of the folder, sorted and shuffled; current = the first.
    // An empty folder text leaves the list empty.
    void ScanFolder(const std::string& folder);
    // Replaces the list by the entries of an image list file and clears the rescan mark.
    void LoadList(const std::string& listPath);
    // Remembers the folder of the path and finds it in the list; does not rescan.
    void SetCurrentFile(const std::string& path);
    // Walks from the current entry, wrapping, until an entry names the path; stays put if none does.
    void FindCurrent(const std::string& path);
    void MarkForRescan() { needsRescan_ = true; }
    [[nodiscard]] bool NeedsRescan() const { return needsRescan_; }
    // Reads the folder again if marked, then finds the viewer's current file (for a pasted image, the
    // file shown before it).
    void RescanIfNeeded();

    // Each step rescans if needed and returns the path of the newly current entry, or nothing.
    std::optional<std::string> Next(bool* wrapped);
    std::optional<std::string> Previous(bool* wrapped);
    std::optional<std::string> NextRandom();
    std::optional<std::string> PreviousRandom();
    std::optional<std::string> First();
    std::optional<std::string> Last();
    // Where Next (direction 1) or Previous (-1), or their random forms, would go now, without moving
    // and without rescanning: nothing while a rescan is pending, since the step reads the folder first.
    [[nodiscard]] std::optional<std::string> Peek(int direction, bool random) const;

    // 1-based position of the current entry, 0 when there is none.
    [[nodiscard]] int CurrentIndex() const { return current_ < 0 ? 0 : current_ + 1; }
    [[nodiscard]] int Count() const { return static_cast<int>(entries_.size()); }
    [[nodiscard]] const std::string& Folder() const { return folder_; }
    [[nodiscard]] const std::vector<DirEntry>& Entries() const { return entries_; }
    // True when two entries lie in different folders (compared ignoring case).
    [[nodiscard]] bool SpansSeveralFolders() const;
    // After a rename: the current entry gets the new path; the list is not re-sorted.
    void ReplaceCurrentPath(const std::string& path);

private:
    void TakeEntries(std::vector<std::string> paths);
    void Sort();
    void Shuffle();
    std::optional<std::string> StepRandom(int direction);
    std::optional<std::string> PathIfExists(int index) const;

    std::string folder_;
    std::vector<DirEntry> entries_;
    std::vector<int> byRandomOrder_;  // entry index for each random order value
    int current_ = -1;                // index of the current entry, -1 for none
    bool needsRescan_ = true;
    std::mt19937_64 random_;
};

// The viewer's one file list (library brivel_files_global). Its extensions are those of the viewer's
// pattern list; the view sets `currentPath` and `pathBeforePaste`, the frame sets `numericSort`.
CDirManager& TheDirManager();

// True when the file can be opened for reading (a folder cannot).
[[nodiscard]] bool FileIsReadable(const std::string& path);

// The pieces of an image list file, each the text of one line (a carriage return before the line feed
// dropped), at most 1023 characters, a longer line giving several pieces, up to the first line that
// starts with ":". Nothing when the file cannot be read.
[[nodiscard]] std::vector<std::string> ReadListLines(const std::string& listPath);

// One piece of a list file as a path: a line starting with "/" is a full path, any other is relative
// to `listFolder` (which ends with "/"). An empty line gives the folder itself.
[[nodiscard]] std::string ListEntryPath(const std::string& listFolder, const std::string& line);

// Splits list file text (already read) into its pieces, as ReadListLines does.
[[nodiscard]] std::vector<std::string> SplitListText(const std::string& text);

}  // namespace brivel
