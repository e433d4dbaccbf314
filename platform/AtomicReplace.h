#pragma once
// The one place that replaces a file's content in place. The new bytes go to a fresh temporary file
// in the same folder (so the final rename cannot cross file systems), are flushed to disk, get the
// old file's permissions and modification time, and one rename puts them over the old file. Until
// that rename the old file is untouched, and after any failure no temporary file is left behind.
#include <cstddef>
#include <functional>
#include <string>

#include <sys/stat.h>

namespace brivel {

// `tempTag` becomes part of the temporary name (path + tempTag + six random characters), so a file
// left by a crash shows which operation made it. False, with the target unchanged, on any failure.
[[nodiscard]] bool ReplaceFileAtomically(const std::string& path, const unsigned char* data, std::size_t size,
                                         const std::string& tempTag);

// Writes `data` as the whole content of `path`, which may or may not exist yet, through a temporary
// file in the same folder and one rename: readers see the old content or the new, never a part, and
// a failure leaves the old file (or no file) as it was. An existing file keeps its permissions (and
// owner, where allowed) but is otherwise new: its modification time is now. A new file gets the
// permissions a plain create would (0666 less the umask). A symbolic link stays a link; the file it
// points to gets the content.
[[nodiscard]] bool WriteFileAtomically(const std::string& path, const unsigned char* data, std::size_t size,
                                       const std::string& tempTag);

// The pieces of the above, for the file copies that end in the same rename.
//
// Creates a new, empty file beside `path` (in its folder) with a name nobody can predict or plant
// beforehand, opened for writing with close-on-exec. Returns the descriptor and sets `name`, or -1.
[[nodiscard]] int CreateTemporaryBeside(const std::string& path, const std::string& tempTag, std::string& name);
// Gives an open file the permission bits and the modification time of `source`; the access time
// stays as it is. Set-user and set-group bits are kept only when `keepSetId` is set.
[[nodiscard]] bool CopyModeAndTime(int fd, const struct stat& source, bool keepSetId);
// Writing a new file, or a new version of one, that readers see only complete. The writer gets the
// name of a fresh temporary file in the target's folder (hidden, ending with the target's extension,
// since some writers choose the format by it) and returns true when it wrote the whole file. Only then
// is the file flushed to disk and renamed to the target; on any failure the temporary file is removed
// and an old target is left as it was. A new file gets the usual permissions (0666 less the umask);
// a replaced one keeps its permission bits. A symbolic link as target is written through: its final
// target is replaced, the link stays.
enum class TemporaryWriteStatus {
    Written,
    TargetExists,          // the target exists and replacing it was not allowed
    TargetNotRegular,      // the target is a folder, FIFO, device, ...
    TemporaryUncreatable,  // no file could be made in the target's folder (error: errno)
    WriterFailed,          // the writer reported a failure
    WriterWroteNothing,    // the writer reported success but the file is empty
    FlushFailed,           // the data could not be made durable (error: errno; a full disk shows here)
    RenameFailed,          // error: errno
};
struct TemporaryWriteResult {
    TemporaryWriteStatus status = TemporaryWriteStatus::Written;
    int error = 0;  // errno of the failing call, where there is one
    [[nodiscard]] bool Ok() const { return status == TemporaryWriteStatus::Written; }
};
using TemporaryFileWriter = std::function<bool(const std::string& temporaryPath)>;
[[nodiscard]] TemporaryWriteResult WriteThroughTemporaryFile(const std::string& path, bool replaceExisting,
                                                             const TemporaryFileWriter& writer);

// One line saying why a write through a temporary file failed, such as "the file exists" or
// "No space left on device"; empty for success.
[[nodiscard]] std::string DescribeTemporaryWrite(const TemporaryWriteResult& result);

// Test hook: when set, the temporary file is written through this function instead of write(2), so
// tests can inject a failing write (a full disk) on any file system. Returns bytes written or -1.
using WriteFunction = long (*)(int fd, const void* data, std::size_t size);
void SetReplaceWriteFunctionForTesting(WriteFunction function);

}  // namespace brivel
