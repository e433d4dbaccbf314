#include "DirManager.h"

#include "NaturalSort.h"
#include "PastedImage.h"
#include "SrchDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

namespace brivel {
namespace {

// The folder part of a path with its trailing "/", or empty when the path has none.
std::string FolderWithSlash(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ComparePlain(a.c_str(), b.c_str()) == 0;
}

// The folder part used to tell whether a list spans several folders: up to the last "/", keeping the
// "/" when it is the first one (a file in the root gives "/").
std::string FolderPart(const std::string& path) {
    const std::size_t last = path.rfind('/');
    if (last == std::string::npos) return std::string();
    return last == path.find('/') ? path.substr(0, last + 1) : path.substr(0, last);
}

std::uint64_t ClockSeed() {
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
           static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

}  // namespace

bool FileIsReadable(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info;
    const bool file = fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    close(fd);
    return file;
}

std::vector<std::string> SplitListText(const std::string& text) {
    // The file is read as text: a carriage return right before a line feed is dropped first, then the
    // text is taken in pieces of at most 1023 characters, each ending after a line feed.
    constexpr std::size_t kPiece = 1023;
    std::vector<std::string> pieces;
    std::string piece;
    bool started = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        started = true;
        if (c == '\n') {
            pieces.push_back(std::move(piece));
            piece.clear();
            started = false;
            continue;
        }
        piece += c;
        if (piece.size() == kPiece) {
            pieces.push_back(std::move(piece));
            piece.clear();
            started = false;
        }
    }
    if (started) pieces.push_back(std::move(piece));
    // A line starting with ":" ends the list. A NUL ends the text of its piece.
    std::vector<std::string> lines;
    for (std::string& p : pieces) {
        if (!p.empty() && p[0] == ':') break;
        const std::size_t nul = p.find('\0');
        if (nul != std::string::npos) p.resize(nul);
        lines.push_back(std::move(p));
    }
    return lines;
}

std::vector<std::string> ReadListLines(const std::string& listPath) {
    std::FILE* file = std::fopen(listPath.c_str(), "rb");
    if (!file) return {};
    std::string text;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return {};
    return SplitListText(text);
}

std::string ListEntryPath(const std::string& listFolder, const std::string& line) {
    // Only "/" makes a path absolute here: ":" is an ordinary character in Linux file names.
    if (!line.empty() && line[0] == '/') return line;
    return listFolder + line;
}

CDirManager::CDirManager() : CDirManager(ClockSeed()) {}

CDirManager::CDirManager(std::uint64_t seed) : random_(seed) {}

void CDirManager::TakeEntries(std::vector<std::string> paths) {
    entries_.clear();
    entries_.reserve(paths.size());
    for (std::string& path : paths) entries_.push_back(DirEntry{std::move(path), 0});
    Sort();
    Shuffle();
    current_ = entries_.empty() ? -1 : 0;
}

void CDirManager::ScanFolder(const std::string& folder) {
    entries_.clear();
    byRandomOrder_.clear();
    // With the entries gone there is no current entry either (a position left behind would point
    // past the end of the list).
    current_ = -1;
    if (folder.empty()) return;
    CSrchDir search;
    search.Search(folder, patternList ? patternList() : std::string());
    TakeEntries(search.TakeFound());
}

void CDirManager::LoadList(const std::string& listPath) {
    const std::string listFolder = FolderWithSlash(listPath);
    std::vector<std::string> paths;
    for (const std::string& line : ReadListLines(listPath)) paths.push_back(ListEntryPath(listFolder, line));
    TakeEntries(std::move(paths));
    needsRescan_ = false;
}

void CDirManager::Sort() {
    if (entries_.size() < 2) return;
    // Stable: entries that compare equal keep the order in which they were listed.
    if (numericSort) {
        std::stable_sort(entries_.begin(), entries_.end(), [](const DirEntry& a, const DirEntry& b) {
            return CompareNatural(a.path.c_str(), b.path.c_str()) < 0;
        });
    } else {
        std::stable_sort(entries_.begin(), entries_.end(), [](const DirEntry& a, const DirEntry& b) {
            return ComparePlain(a.path.c_str(), b.path.c_str()) < 0;
        });
    }
}

void CDirManager::Shuffle() {
    // The simple exchange shuffle: every position swaps its order value with a random one.
    const int count = Count();
    for (int i = 0; i < count; ++i) entries_[i].randomOrder = i;
    for (int i = 0; i < count; ++i) {
        const int r = static_cast<int>(random_() % static_cast<std::uint64_t>(count));
        if (r != i) std::swap(entries_[i].randomOrder, entries_[r].randomOrder);
    }
    // Random steps look up the entry of an order value through this index instead of searching.
    byRandomOrder_.assign(static_cast<std::size_t>(count), 0);
    for (int i = 0; i < count; ++i) byRandomOrder_[entries_[i].randomOrder] = i;
}

void CDirManager::SetCurrentFile(const std::string& path) {
    folder_ = FolderWithSlash(path);
    FindCurrent(path);
}

void CDirManager::FindCurrent(const std::string& path) {
    if (entries_.empty()) {
        current_ = -1;
        return;
    }
    if (path.empty()) return;
    if (current_ < 0) current_ = 0;
    // Paths name the same file only when they are equal byte for byte: Linux file names are
    // case-sensitive, so a.jpg and A.jpg are two files.
    const int start = current_;
    int i = start;
    do {
        if (entries_[i].path == path) {
            current_ = i;
            return;
        }
        i = (i + 1) % Count();
    } while (i != start);
}

void CDirManager::RescanIfNeeded() {
    if (!needsRescan_) return;
    ScanFolder(folder_);
    std::string path = currentPath ? currentPath() : std::string();
    if (IsPastedImagePath(path)) path = pathBeforePaste ? pathBeforePaste() : std::string();
    FindCurrent(path);
    needsRescan_ = false;
}

std::optional<std::string> CDirManager::PathIfExists(int index) const {
    if (FileIsReadable(entries_[index].path)) return entries_[index].path;
    return std::nullopt;
}

std::optional<std::string> CDirManager::Next(bool* wrapped) {
    RescanIfNeeded();
    const int count = Count();
    if (count == 0) return std::nullopt;
    if (count == 1) {
        current_ = 0;
        return PathIfExists(0);
    }
    if (wrapped) *wrapped = false;
    if (current_ < 0) current_ = 0;
    const int start = current_;
    for (;;) {
        if (++current_ >= count) {
            current_ = 0;
            if (wrapped) *wrapped = true;
        }
        if (current_ == start) return std::nullopt;
        if (auto path = PathIfExists(current_)) return path;
    }
}

std::optional<std::string> CDirManager::Previous(bool* wrapped) {
    RescanIfNeeded();
    const int count = Count();
    if (count == 0) return std::nullopt;
    if (wrapped) *wrapped = false;
    if (current_ < 0) current_ = 0;
    const int start = current_;
    for (;;) {
        if (--current_ < 0) {
            current_ = count - 1;
            if (wrapped) *wrapped = true;
        }
        if (current_ == start) return std::nullopt;
        if (auto path = PathIfExists(current_)) return path;
    }
}

std::optional<std::string> CDirManager::StepRandom(int direction) {
    RescanIfNeeded();
    const int count = Count();
    if (count <= 1) return std::nullopt;
    if (current_ < 0) current_ = 0;
    const int start = current_;
    int k = entries_[current_].randomOrder;
    for (;;) {
        k = (k + direction + count) % count;
        current_ = byRandomOrder_[k];
        if (current_ == start) return std::nullopt;
        if (auto path = PathIfExists(current_)) return path;
    }
}

std::optional<std::string> CDirManager::Peek(int direction, bool random) const {
    const int count = Count();
    if (needsRescan_ || count < 2) return std::nullopt;
    const int start = current_ < 0 ? 0 : current_;
    int index = start;
    int k = entries_[start].randomOrder;
    // The same walk as the steps, skipping files that vanished, on a copy of the position.
    for (;;) {
        if (random) {
            k = (k + direction + count) % count;
            index = byRandomOrder_[k];
        } else {
            index = (index + direction + count) % count;
        }
        if (index == start) return std::nullopt;
        if (auto path = PathIfExists(index)) return path;
    }
}

std::optional<std::string> CDirManager::NextRandom() { return StepRandom(1); }

std::optional<std::string> CDirManager::PreviousRandom() { return StepRandom(-1); }

std::optional<std::string> CDirManager::First() {
    RescanIfNeeded();
    if (current_ < 0 || entries_.empty()) return std::nullopt;
    current_ = 0;
    if (auto path = PathIfExists(0)) return path;
    return Next(nullptr);
}

std::optional<std::string> CDirManager::Last() {
    RescanIfNeeded();
    if (current_ < 0 || entries_.empty()) return std::nullopt;
    current_ = Count() - 1;
    if (auto path = PathIfExists(current_)) return path;
    return Previous(nullptr);
}

bool CDirManager::SpansSeveralFolders() const {
    const int count = Count();
    if (count == 0) return false;
    const int start = current_ < 0 ? 0 : current_;
    const std::string first = FolderPart(entries_[start].path);
    for (int n = 1; n < count; ++n) {
        if (!EqualIgnoringCase(FolderPart(entries_[(start + n) % count].path), first)) return true;
    }
    return false;
}

void CDirManager::ReplaceCurrentPath(const std::string& path) {
    if (current_ >= 0) entries_[current_].path = path;
}

}  // namespace brivel
