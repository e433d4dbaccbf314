#include "AtomicReplace.h"

#include "FdTransfer.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brivel {
namespace {

long PlainWrite(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }

WriteFunction g_write = &PlainWrite;

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
    return WriteFully(fd, data, size, g_write);
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// path + tag + "XXXXXX", unless the name part would pass the file system's name limit; then a short
// hidden name in the same folder.
std::string TempTemplate(const std::string& path, const std::string& tag) {
    const auto slash = path.rfind('/');
    const std::size_t nameLength = path.size() - (slash == std::string::npos ? 0 : slash + 1);
    if (nameLength + tag.size() + 6 <= NAME_MAX) return path + tag + "XXXXXX";
    std::string folder = FolderOf(path);
    if (folder != "/") folder += '/';
    return folder + ".brivel" + tag + "XXXXXX";
}

// The process's umask, read without changing it (umask(2) would, for a moment, for every thread).
mode_t CurrentUmask() {
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value & 0777);
                break;
            }
        }
        std::fclose(status);
    }
    return mask;
}

// What the new content takes over from the file it replaces: permissions, owner and group always,
// the modification time only when asked. Null: a new file.
struct Inherited {
    const struct stat* old = nullptr;
    bool keepTime = false;
};

// The common path of both writers: temporary file, content, attributes, flush, one rename.
bool WriteThroughTemporary(const std::string& path, const unsigned char* data, std::size_t size,
                           const std::string& tempTag, Inherited inherited) {
    std::string name;
    const int fd = CreateTemporaryBeside(path, tempTag, name);
    if (fd < 0) return false;

    auto fail = [&](bool open) {
        if (open) ::close(fd);
        ::unlink(name.c_str());
        return false;
    };
    if (!WriteAll(fd, data, size)) return fail(true);
    if (inherited.old) {
        const struct stat& old = *inherited.old;
        // Owner and group where we may (only root may give a file away; a group we belong to works),
        // then the permission bits, then the modification time; the access time stays as it is.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        if (::fchmod(fd, old.st_mode & 07777) != 0) return fail(true);
        if (inherited.keepTime) {
            const struct timespec times[2] = {{0, UTIME_OMIT}, old.st_mtim};
            if (::futimens(fd, times) != 0) return fail(true);
        }
    } else if (::fchmod(fd, 0666 & ~CurrentUmask()) != 0) {  // mkstemp made it private
        return fail(true);
    }
    if (::fsync(fd) != 0) return fail(true);
    if (::close(fd) != 0) return fail(false);
    if (::rename(name.c_str(), path.c_str()) != 0) return fail(false);

    // Make the rename itself durable; a failure here no longer affects the result.
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return true;
}

// The extension of the name part ("" when the name has no dot after its first character).
std::string NameExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

std::string RandomTag() {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device source;  // getrandom(2) underneath: nobody can predict the name
    std::string tag;
    for (int i = 0; i < 8; ++i) tag += kAlphabet[source() % (sizeof kAlphabet - 1)];
    return tag;
}

// A new, empty, hidden file beside `target`, created with O_EXCL under an unpredictable name (so
// nothing can be planted there) and the mode 0666 less the umask. Returns its path, or "" with errno.
std::string CreateTemporaryBeside(const std::string& target) {
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string extension = NameExtension(name);
    const std::string stem = name.substr(0, name.size() - extension.size());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = "." + stem + ".brivel-" + RandomTag() + extension;
        if (candidate.size() > NAME_MAX) candidate = ".brivel-" + RandomTag() + extension;
        if (candidate.size() > NAME_MAX) candidate = ".brivel-" + RandomTag();
        const std::string path = folder + candidate;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

// Puts `from` at `to` in one step; without `replace`, an existing `to` is never touched.
bool RenameInto(const std::string& from, const std::string& to, bool replace) {
    if (replace) return ::rename(from.c_str(), to.c_str()) == 0;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without RENAME_NOREPLACE: a hard link is just as exclusive.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

void SyncFolderOf(const std::string& path) {
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
}

// The file a write to `path` should end up in: the final target of a symbolic link, else `path`.
std::string FinalTarget(const std::string& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return path;  // a dangling link is replaced like any other entry
    std::string target(resolved);
    std::free(resolved);
    return target;
}

}  // namespace

int CreateTemporaryBeside(const std::string& path, const std::string& tempTag, std::string& name) {
    const std::string pattern = TempTemplate(path, tempTag);
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd >= 0) name.assign(buffer.data());
    return fd;
}

bool CopyModeAndTime(int fd, const struct stat& source, bool keepSetId) {
    const mode_t bits = source.st_mode & (keepSetId ? 07777 : 01777);
    if (::fchmod(fd, bits) != 0) return false;
    const struct timespec times[2] = {{0, UTIME_OMIT}, source.st_mtim};
    return ::futimens(fd, times) == 0;
}

void SetReplaceWriteFunctionForTesting(WriteFunction function) { g_write = function ? function : &PlainWrite; }

bool ReplaceFileAtomically(const std::string& path, const unsigned char* data, std::size_t size,
                           const std::string& tempTag) {
    struct stat source {};
    if (::stat(path.c_str(), &source) != 0 || !S_ISREG(source.st_mode)) return false;
    return WriteThroughTemporary(path, data, size, tempTag, {&source, true});
}

bool WriteFileAtomically(const std::string& path, const unsigned char* data, std::size_t size,
                         const std::string& tempTag) {
    struct stat old {};
    if (::stat(path.c_str(), &old) != 0) {
        if (errno != ENOENT) return false;
        return WriteThroughTemporary(path, data, size, tempTag, {});
    }
    if (!S_ISREG(old.st_mode)) return false;
    // Replace the file a link points to, not the link.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return false;
    const std::string target = resolved;
    std::free(resolved);
    return WriteThroughTemporary(target, data, size, tempTag, {&old, false});
}

TemporaryWriteResult WriteThroughTemporaryFile(const std::string& requested, bool replaceExisting,
                                               const TemporaryFileWriter& writer) {
    using enum TemporaryWriteStatus;
    const std::string path = FinalTarget(requested);
    struct stat old {};
    const bool exists = ::lstat(path.c_str(), &old) == 0;
    if (exists && !replaceExisting) return {TargetExists, EEXIST};
    if (exists && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) return {TargetNotRegular, 0};

    const std::string temporary = CreateTemporaryBeside(path);
    if (temporary.empty()) return {TemporaryUncreatable, errno};
    auto fail = [&](TemporaryWriteStatus status, int error) {
        ::unlink(temporary.c_str());
        return TemporaryWriteResult{status, error};
    };

    if (!writer(temporary)) return fail(WriterFailed, 0);

    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return fail(FlushFailed, errno);
    struct stat written {};
    if (::fstat(fd, &written) != 0 || written.st_size == 0) {
        ::close(fd);
        return fail(WriterWroteNothing, 0);
    }
    if (exists && S_ISREG(old.st_mode)) {
        // A new version keeps the old file's owner (where we may) and permission bits.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        (void)::fchmod(fd, old.st_mode & 07777);
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(FlushFailed, error);
    }
    if (::close(fd) != 0) return fail(FlushFailed, errno);
    if (!RenameInto(temporary, path, replaceExisting)) {
        const int error = errno;
        return fail(error == EEXIST ? TargetExists : RenameFailed, error);
    }
    SyncFolderOf(path);
    return {Written, 0};
}

std::string DescribeTemporaryWrite(const TemporaryWriteResult& result) {
    switch (result.status) {
        case TemporaryWriteStatus::Written: return {};
        case TemporaryWriteStatus::TargetExists: return "the file exists";
        case TemporaryWriteStatus::TargetNotRegular: return "not a regular file";
        case TemporaryWriteStatus::WriterFailed: return "the writer failed";
        case TemporaryWriteStatus::WriterWroteNothing: return "the writer wrote nothing";
        case TemporaryWriteStatus::TemporaryUncreatable:
        case TemporaryWriteStatus::FlushFailed:
        case TemporaryWriteStatus::RenameFailed: return std::strerror(result.error);
    }
    return {};
}

}  // namespace brivel
