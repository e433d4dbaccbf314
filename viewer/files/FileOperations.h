#pragma once
// Renaming, copying, moving and deleting the shown file, and the small file-system helpers that the
// external commands share. Nothing here talks to the user: each routine reports what happened and the
// commands choose the message.
//
// The promise of this file: no routine ever loses a file. A copy or move never writes over its own
// source (two names of one file are recognised by device and inode, not by spelling), a target that
// exists is replaced only when the caller says so, and a replacement is written to a temporary file
// beside the target and renamed over it, so the old target survives every failure before the new
// content is complete.
#include <functional>
#include <optional>
#include <string>

namespace brivel {

// True when the path names anything at all: a file, a folder, a link (also one that leads nowhere), a
// file nobody may read. This, not readability, decides whether a destination "exists".
[[nodiscard]] bool PathExists(const std::string& path);

// True when the path is a file (not a folder) that can be opened for reading.
[[nodiscard]] bool IsFileReadable(const std::string& path);

// True when both paths lead to the same file: the same path, another spelling of it, a hard link, or
// a symbolic link to it. False when either does not exist.
[[nodiscard]] bool IsSameFile(const std::string& first, const std::string& second);

// Creates the folder and every missing folder above it. Only absolute paths are accepted (no shell
// expands "~" here); a final "/" is ignored; "/" itself exists. Folders made before a failure stay.
[[nodiscard]] bool CreateFolderPath(const std::string& path);

// The text after the last "/" (the whole text when there is none).
[[nodiscard]] std::string FileNameOf(const std::string& path);

// --- Rename ---

// The name the rename dialog offers for a file name: "%20" becomes " ", then "%2C" becomes ",", then
// "&amp;" becomes "&", each at every place, the search starting again from the front after each
// replacement.
[[nodiscard]] std::string DecodeRenameName(std::string name);

// The full path for a name typed into the rename dialog: the folder of `currentPath` plus the name,
// with the current file's extension (from its last ".") added when the name has no "." at all.
// Nothing for a name that is empty, contains "/" or a NUL, or is "." or "..".
[[nodiscard]] std::optional<std::string> RenameTarget(const std::string& currentPath,
                                                      const std::string& typedName);

enum class RenameResult { Renamed, TargetExists, Failed };

// Renames without ever replacing an existing file, on every file system: renameat2 with
// RENAME_NOREPLACE, else a hard link followed by removing the old name, else (a file system with
// neither) a rename after checking that the target is free.
[[nodiscard]] RenameResult RenameWithoutReplacing(const std::string& from, const std::string& to);

// --- Copy and move ---

enum class TransferKind { Copy, Move };

enum class TransferOutcome {
    Done,
    Declined,          // the destination exists and the user kept it
    SameFile,          // source and destination are one file: nothing was touched
    Failed,            // nothing changed: the source is where it was, an old destination is intact
    CopiedSourceKept,  // a move across file systems copied the file but could not remove the source
    FolderNotCreated,  // (into a folder) the folder is missing and could not be made, or is not absolute
};

// Copies or moves a file to a full destination path. When the destination exists (PathExists),
// `confirmReplace` is asked first; without its Yes nothing happens. A copy (also the copy of a move
// across file systems) keeps the source's permission bits and modification time and reaches the
// destination by one rename, so an interrupted copy leaves the old destination whole.
[[nodiscard]] TransferOutcome TransferFile(const std::string& source, const std::string& destination,
                                           TransferKind kind, const std::function<bool()>& confirmReplace);

// --- Delete ---

enum class DeleteResult {
    Deleted,      // removed for good (the trash was not asked for)
    Trashed,      // moved to the trash
    Failed,       // could not be removed; the file stays
    TrashRefused  // the trash was asked for and no trash can take this file; the file stays
};

// Removes one file: to the freedesktop trash when `useTrash`, otherwise for good. With `useTrash` the
// file is never deleted for good, whatever happens. `reason` receives the system's explanation of a
// failure when given.
[[nodiscard]] DeleteResult DeleteFileOrRecycle(const std::string& path, bool useTrash,
                                               std::string* reason = nullptr);

// Test hooks: the two system calls a rename without replacing may use, so the fallbacks can be run
// on a file system that does not need them. Null restores the real calls.
struct RenameCalls {
    int (*renameNoReplace)(const char* from, const char* to) = nullptr;  // -1 with errno on failure
    int (*link)(const char* from, const char* to) = nullptr;
};
void SetRenameCallsForTesting(const RenameCalls& calls);

}  // namespace brivel
