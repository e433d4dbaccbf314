#include "FileOperations.h"

#include "AtomicReplace.h"
#include "FdTransfer.h"

#include <gio/gio.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brivel {
namespace {

int RealRenameNoReplace(const char* from, const char* to) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int RealLink(const char* from, const char* to) {
    return ::link(from, to);
}

RenameCalls g_calls{&RealRenameNoReplace, &RealLink};

// The system call is not there, or this file system does not offer the operation.
bool Unsupported(int error) {
    // (ENOTSUP and EOPNOTSUPP are one number on Linux.)
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

bool IsRegularFile(const std::string& path, struct stat* info = nullptr) {
    struct stat local {};
    struct stat& s = info ? *info : local;
    return ::stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int get() const { return fd_; }
    // Closes now and reports whether the close succeeded (a late write error shows up here).
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool CopyByReading(int in, int out) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const long n = ReadOnce(in, buffer.data(), buffer.size());
        if (n < 0) return false;
        if (n == 0) return true;
        if (!WriteFully(out, buffer.data(), static_cast<std::size_t>(n))) return false;
    }
}

// The whole content from the current offset of `in` to `out`. The kernel copies where it can (no
// trip through user memory, and a file system may share the blocks); where it cannot, or stops early
// as some virtual files do, plain reads and writes go on from where it stopped.
bool CopyContents(int in, int out, off_t size) {
    off_t copied = 0;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
        if (n > 0) {
            copied += n;
            continue;
        }
        if (n == 0 && copied >= size) return true;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && !Unsupported(errno) && errno != EXDEV && errno != EBADF && errno != EPERM) return false;
        return CopyByReading(in, out);
    }
}

// Makes a rename in `folder` durable. A failure here no longer changes the outcome.
void SyncFolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// errno of the last attempt, 0 on success.
int RenameNoReplaceErrno(const std::string& from, const std::string& to) {
    if (g_calls.renameNoReplace(from.c_str(), to.c_str()) == 0) return 0;
    const int error = errno;
    if (!Unsupported(error)) return error;
    // No such rename here: a hard link cannot replace anything either.
    if (g_calls.link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) == 0) return 0;
        const int unlinkError = errno;
        ::unlink(to.c_str());
        return unlinkError;
    }
    const int linkError = errno;
    if (linkError != EPERM && !Unsupported(linkError) && linkError != EMLINK) return linkError;
    // A file system with neither (some network and FUSE file systems): look, then rename. Another
    // program could create the target in between; nothing better exists there.
    if (PathExists(to)) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Copies `source` into a new temporary file beside `destination`, then renames it into place:
// over the destination when `replace`, else only while the name is free. `durable` flushes the data
// and the rename to disk before returning: a move removes its source next, and a crash then must not
// leave an empty file as the only one. A plain copy does not need it: its source stays, and an old
// destination was given up when the user agreed to replace it.
bool CopyThroughTemporary(const std::string& source, const std::string& destination, bool replace,
                          bool durable) {
    Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (in.get() < 0 || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;

    std::string temporary;
    Descriptor out(CreateTemporaryBeside(destination, ".brivel-copy", temporary));
    if (out.get() < 0) return false;
    auto fail = [&] {
        ::unlink(temporary.c_str());
        return false;
    };
    if (!CopyContents(in.get(), out.get(), info.st_size)) return fail();
    // A copy of a set-user-id program must not become one that runs as us.
    if (!CopyModeAndTime(out.get(), info, false)) return fail();
    if (durable && ::fsync(out.get()) != 0) return fail();
    if (!out.Close()) return fail();
    const int error = replace ? (::rename(temporary.c_str(), destination.c_str()) == 0 ? 0 : errno)
                              : RenameNoReplaceErrno(temporary, destination);
    if (error != 0) return fail();
    if (durable) SyncFolderOf(destination);
    return true;
}

TransferOutcome Move(const std::string& source, const std::string& destination, bool replace) {
    const int error = replace ? (::rename(source.c_str(), destination.c_str()) == 0 ? 0 : errno)
                              : RenameNoReplaceErrno(source, destination);
    if (error == 0) return TransferOutcome::Done;
    if (error != EXDEV) return TransferOutcome::Failed;
    // Another file system: the copy must be complete on disk before the source goes.
    if (!CopyThroughTemporary(source, destination, replace, true)) return TransferOutcome::Failed;
    return ::unlink(source.c_str()) == 0 ? TransferOutcome::Done : TransferOutcome::CopiedSourceKept;
}

}  // namespace

void SetRenameCallsForTesting(const RenameCalls& calls) {
    g_calls.renameNoReplace = calls.renameNoReplace ? calls.renameNoReplace : &RealRenameNoReplace;
    g_calls.link = calls.link ? calls.link : &RealLink;
}

bool PathExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::lstat(path.c_str(), &info) == 0;
}

bool IsFileReadable(const std::string& path) {
    // Non-blocking, so that a named pipe answers at once instead of waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    const bool file = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    ::close(fd);
    return file;
}

bool IsSameFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    if (::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool CreateFolderPath(const std::string& path) {
    if (path.empty() || path.front() != '/') return false;
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    for (std::size_t end = 1; end <= folder.size(); ++end) {
        if (end < folder.size() && folder[end] != '/') continue;
        if (folder[end - 1] == '/') continue;  // "//" inside the path
        const std::string level = folder.substr(0, end);
        if (!PathExists(level) && ::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FileNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DecodeRenameName(std::string name) {
    static constexpr std::pair<std::string_view, std::string_view> kReplacements[] = {
        {"%20", " "}, {"%2C", ","}, {"&amp;", "&"}};
    for (const auto& [pattern, replacement] : kReplacements)
        for (auto at = name.find(pattern); at != std::string::npos; at = name.find(pattern))
            name.replace(at, pattern.size(), replacement);
    return name;
}

std::optional<std::string> RenameTarget(const std::string& currentPath, const std::string& typedName) {
    if (typedName.empty() || typedName == "." || typedName == ".." ||
        typedName.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
        return std::nullopt;
    std::string name = typedName;
    const std::string currentName = FileNameOf(currentPath);
    const auto dot = currentName.rfind('.');
    if (name.find('.') == std::string::npos && dot != std::string::npos) name += currentName.substr(dot);
    const auto slash = currentPath.rfind('/');
    return (slash == std::string::npos ? std::string() : currentPath.substr(0, slash + 1)) + name;
}

RenameResult RenameWithoutReplacing(const std::string& from, const std::string& to) {
    const int error = RenameNoReplaceErrno(from, to);
    if (error == 0) return RenameResult::Renamed;
    return error == EEXIST ? RenameResult::TargetExists : RenameResult::Failed;
}

TransferOutcome TransferFile(const std::string& source, const std::string& destination, TransferKind kind,
                             const std::function<bool()>& confirmReplace) {
    if (!IsRegularFile(source) || destination.empty()) return TransferOutcome::Failed;
    if (IsSameFile(source, destination)) return TransferOutcome::SameFile;
    const bool replace = PathExists(destination);
    if (replace && !(confirmReplace && confirmReplace())) return TransferOutcome::Declined;
    if (kind == TransferKind::Move) return Move(source, destination, replace);
    return CopyThroughTemporary(source, destination, replace, false) ? TransferOutcome::Done
                                                                     : TransferOutcome::Failed;
}

DeleteResult DeleteFileOrRecycle(const std::string& path, bool useTrash, std::string* reason) {
    if (!useTrash) {
        if (::unlink(path.c_str()) == 0) return DeleteResult::Deleted;
        if (reason) *reason = g_strerror(errno);  // thread-safe, unlike strerror
        return DeleteResult::Failed;
    }
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    const bool trashed = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (trashed) return DeleteResult::Trashed;
    const bool missing = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND);
    if (reason && error) *reason = error->message;
    if (error) g_error_free(error);
    return missing ? DeleteResult::Failed : DeleteResult::TrashRefused;
}

}  // namespace brivel
