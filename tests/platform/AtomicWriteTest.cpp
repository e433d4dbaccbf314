// Writing through a temporary file: an output appears complete or not at all, an old one survives
// every failure, and nothing is left behind. Also the regular-file opener the decoders use.
#include "AtomicReplace.h"
#include "RegularFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

namespace brivel {
namespace {

namespace fs = std::filesystem;

// A writer as the codecs are: it opens the path it is given and writes bytes, possibly only some.
TemporaryFileWriter WriteBytes(const std::string& bytes, bool reportSuccess, std::string* seenPath = nullptr) {
    // Everything is captured by copy, so the writer keeps its own bytes after this function
    // returns. Only the pointer seenPath is copied, so the string it points to must outlive the
    // call that runs the writer.
    return [=](const std::string& path) {
        if (seenPath) *seenPath = path;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return false;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        // The reported outcome doesn't depend on what reached the file. "ha" with false acts as a
        // codec that breaks off half way, and "" with true as one that claims success over an
        // empty file.
        return reportSuccess;
    };
}

// Masks off the file type and keeps the permission bits, so a regular file with st_mode 0100644
// gives 0644. If stat fails, the expectation reports it and the zeroed struct yields 0.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(WriteThroughTemporaryFile, Outcomes) {
    using enum TemporaryWriteStatus;
    struct Case {
        const char* name;
        bool oldExists;
        bool replace;
        std::string written;
        bool writerSucceeds;
        TemporaryWriteStatus status;
        const char* finalContent;  // null: the output must not exist
    };
    // The statuses depend on how far each attempt gets. In the last row the writer returns true
    // but leaves zero bytes, which counts as a failure of its own, so "old" stays even though
    // replacing was allowed.
    const Case cases[] = {
        {"new file", false, false, "new", true, Written, "new"},
        {"replacing when allowed", true, true, "new", true, Written, "new"},
        {"existing file kept without permission", true, false, "new", true, TargetExists, "old"},
        {"failed writer leaves the old file", true, true, "ha", false, WriterFailed, "old"},
        {"failed writer leaves no new file", false, true, "ha", false, WriterFailed, nullptr},
        {"an empty result is no file", true, true, "", true, WriterWroteNothing, "old"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that the listing below holds nothing from the case
        // before.
        test::TempDir dir;
        const std::string target = dir.File("out.png");
        if (c.oldExists) test::WriteFile(target, "old");
        const TemporaryWriteResult result = WriteThroughTemporaryFile(target, c.replace, WriteBytes(c.written, c.writerSucceeds));
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.Ok(), c.status == Written) << c.name;
        if (c.finalContent) {
            EXPECT_EQ(test::ReadFile(target), c.finalContent) << c.name;
            // Comparing the whole listing, not just the target, also catches a temporary left
            // behind under whatever name it had.
            EXPECT_EQ(test::FilesIn(dir.path()), std::vector<std::string>{"out.png"}) << c.name;
        } else {
            EXPECT_TRUE(test::FilesIn(dir.path()).empty()) << c.name;
        }
    }
}

TEST(WriteThroughTemporaryFile, TemporaryIsHiddenBesideTheTargetWithItsExtension) {
    test::TempDir dir;
    std::string seen;
    // Replacing is not allowed here, yet the call succeeds because no picture.tga exists. The path
    // handed to the writer is kept in seen for the checks below.
    ASSERT_TRUE(WriteThroughTemporaryFile(dir.File("picture.tga"), false, WriteBytes("x", true, &seen)).Ok());
    const fs::path temporary(seen);
    EXPECT_EQ(temporary.parent_path(), dir.path());
    EXPECT_EQ(temporary.extension(), ".tga");  // writers that choose the format by the name still work
    EXPECT_EQ(temporary.filename().string().front(), '.');
    // After success the temporary's name is gone, since its content now stands under the target's
    // name.
    EXPECT_FALSE(fs::exists(temporary));
}

TEST(WriteThroughTemporaryFile, PermissionsOfNewAndReplacedFiles) {
    test::TempDir dir;
    // The umask belongs to the whole process and comes from whoever started the tests. Fixing it
    // at 022 makes the expected mode certain: 0666 without 022 is 0644. The old mask is put back
    // afterwards.
    const mode_t previous = ::umask(022);
    ASSERT_TRUE(WriteThroughTemporaryFile(dir.File("new.png"), false, WriteBytes("x", true)).Ok());
    EXPECT_EQ(ModeOf(dir.File("new.png")), 0644u);  // not mkstemp's 0600
    ::umask(previous);

    test::WriteFile(dir.File("private.png"), "old");
    // 0600 differs from the 0644 that a new file gets under the usual mask, so finding 0600 again
    // after the replacement shows that the old file's mode was carried over.
    ASSERT_EQ(::chmod(dir.File("private.png").c_str(), 0600), 0);
    ASSERT_TRUE(WriteThroughTemporaryFile(dir.File("private.png"), true, WriteBytes("new", true)).Ok());
    EXPECT_EQ(ModeOf(dir.File("private.png")), 0600u);
}

TEST(WriteThroughTemporaryFile, LinksAreWrittenThroughAndFoldersRefused) {
    test::TempDir dir;
    test::WriteFile(dir.File("real.png"), "old");
    fs::create_symlink(dir.File("real.png"), dir.File("link.png"));
    ASSERT_TRUE(WriteThroughTemporaryFile(dir.File("link.png"), true, WriteBytes("new", true)).Ok());
    // A rename onto the link's own name would have put a regular file in its place and left
    // real.png with "old". The replacement has to happen at the link's destination.
    EXPECT_TRUE(fs::is_symlink(dir.File("link.png")));
    EXPECT_EQ(test::ReadFile(dir.File("real.png")), "new");

    fs::create_directory(dir.File("folder.png"));
    bool called = false;
    const auto result = WriteThroughTemporaryFile(dir.File("folder.png"), true, [&](const std::string&) {
        called = true;
        return true;
    });
    EXPECT_EQ(result.status, TemporaryWriteStatus::TargetNotRegular);
    // The folder is refused before any work is done, so a costly encode isn't run for a target
    // that can't be written.
    EXPECT_FALSE(called);
}

// Without permission to replace, a file that appears while the writer runs (another process writing
// the same name) is not clobbered by the final rename.
TEST(WriteThroughTemporaryFile, NoReplaceHoldsUntilTheRename) {
    test::TempDir dir;
    const std::string target = dir.File("race.webp");
    // The target is absent when the call starts and is created from inside the writer. Since the
    // writer also fills the temporary and reports success, the target's late appearance is the
    // only reason left to fail.
    const auto result = WriteThroughTemporaryFile(target, false, [&](const std::string& temporary) {
        test::WriteFile(target, "theirs");
        test::WriteFile(temporary, "ours");
        return true;
    });
    EXPECT_EQ(result.status, TemporaryWriteStatus::TargetExists);
    EXPECT_EQ(test::ReadFile(target), "theirs");
    // The temporary holding "ours" is removed on this path too, although it was written in full.
    EXPECT_EQ(test::FilesIn(dir.path()), std::vector<std::string>{"race.webp"});
}

TEST(WriteThroughTemporaryFile, UnwritableFolder) {
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
    test::TempDir dir;
    fs::create_directory(dir.File("ro"));
    // 0555 leaves the folder readable and searchable but takes away the right to create entries,
    // so the attempt fails at the temporary, before the writer could run.
    ASSERT_EQ(::chmod(dir.File("ro").c_str(), 0555), 0);
    const auto result = WriteThroughTemporaryFile(dir.File("ro/a.png"), true, WriteBytes("x", true));
    EXPECT_EQ(result.status, TemporaryWriteStatus::TemporaryUncreatable);
    // The result carries the errno of the failed step, and the description is the system's text
    // for that number.
    EXPECT_EQ(result.error, EACCES);
    EXPECT_EQ(DescribeTemporaryWrite(result), "Permission denied");
}

TEST(RegularFile, OnlyRegularFilesOpen) {
    test::TempDir dir;
    test::WriteFile(dir.File("a.jpg"), "bytes");
    fs::create_directory(dir.File("folder.jpg"));
    ASSERT_EQ(::mkfifo(dir.File("pipe.jpg").c_str(), 0600), 0);
    fs::create_symlink(dir.File("a.jpg"), dir.File("link.jpg"));

    // Opened through a symbolic link on purpose: what counts is the file the link leads to, not
    // the link itself.
    const int fd = OpenRegularFile(dir.File("link.jpg"));
    ASSERT_GE(fd, 0);
    char buffer[8] = {};
    EXPECT_EQ(::read(fd, buffer, sizeof buffer), 5);  // blocking reads again after the open
    ::close(fd);
    EXPECT_TRUE(IsRegularFile(dir.File("a.jpg")));

    // One row for each kind of path that must not open, with the errno expected. A folder has its
    // own error, EISDIR, while a FIFO and a device share EINVAL.
    struct Refused {
        std::string path;
        int error;
    };
    // The FIFO has no writer: opening it for reading in the usual way would wait for ever.
    const Refused refused[] = {{dir.File("folder.jpg"), EISDIR},
                               {dir.File("pipe.jpg"), EINVAL},
                               {"/dev/null", EINVAL},
                               {dir.File("missing.jpg"), ENOENT}};
    for (const auto& r : refused) {
        // Cleared first, so that an errno left over from the row before can't pass for this one's.
        errno = 0;
        EXPECT_LT(OpenRegularFile(r.path), 0) << r.path;
        EXPECT_EQ(errno, r.error) << r.path;
        // The stream opener and the plain test have to agree with the descriptor version on the
        // same paths.
        EXPECT_EQ(OpenRegularFileStream(r.path), nullptr) << r.path;
        EXPECT_FALSE(IsRegularFile(r.path)) << r.path;
    }
}

}  // namespace
}  // namespace brivel
