// Renaming, copying, moving and deleting with real files in private folders: every way two names can
// lead to one file, destinations nobody can read, a second file system (/dev/shm), a file system
// without a trash, and the freedesktop trash itself under a private data folder.
#include "FileOperations.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brivel {
namespace {

namespace fs = std::filesystem;

// GIO reads HOME and XDG_DATA_HOME once per process: point them at a private folder before any test.
const fs::path& kHome = test::UsePrivateHomeForProcess();

// Permission checks go by the effective user, so geteuid and not getuid. The answer changes what a
// test can expect: root reads a mode 000 file and writes in a 0555 folder, so those tests branch
// on it.
bool IsRoot() {
    return ::geteuid() == 0;
}

// Follows links, so the answer is about the file a link leads to. A failed stat is recorded as a
// test failure but does not stop the caller, which then gets a zeroed struct; a comparison of
// st_dev made after that means nothing.
struct stat StatOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// ASSERT_EQ in a helper returns from the helper alone: the test is marked as failed but its next
// lines still run.
void SetModificationTime(const std::string& path, time_t seconds) {
    // The first entry is the access time, left as it is by UTIME_OMIT; the second is the
    // modification time. The nanoseconds are not zero, so a copy that kept whole seconds only
    // would show a difference.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Names in a folder other than the ones given: temporary files a failed operation might have left.
std::vector<std::string> ExtraEntries(const fs::path& folder, const std::vector<std::string>& expected) {
    std::vector<std::string> extra;
    // Looks at one level only, and the iterator leaves out "." and "..". Hidden names are listed,
    // so a temporary file starting with a dot is found too.
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Works in one direction: an expected name that is absent from the folder is not reported,
        // so the callers check separately that their files are there.
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) extra.push_back(name);
    }
    return extra;
}

// A folder on /dev/shm: another file system than the temporary folder on most machines.
class ShmDir {
public:
    // A failure to make the folder is not an error here: path_ stays empty, and a test must look
    // at that before using File(), which would otherwise give a path directly under "/".
    ShmDir() {
        std::string pattern = "/dev/shm/brivel-test-XXXXXX";
        // mkdtemp writes the chosen letters over the X's in the string's own buffer, so pattern
        // holds the real folder name once the call succeeds.
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ShmDir() {
        std::error_code error;
        // The overload with an error code does not throw for a file system error, which matters in
        // a destructor. The check for an empty path limits the removal to a folder this object
        // made.
        if (!path_.empty()) fs::remove_all(path_, error);
    }
    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A small tmpfs of our own, mounted for the test (root only).
class OwnTmpfs {
public:
    // The folder must exist already; whatever it held is hidden while the tmpfs lies over it.
    // Mounting can be refused even to root, for example in a container, so callers ask Mounted()
    // before relying on it.
    explicit OwnTmpfs(const std::string& folder) : folder_(folder) {
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") == 0;
    }
    ~OwnTmpfs() {
        // MNT_DETACH takes the mount out of the tree at once even if something still uses it. This
        // has to happen before the folder beneath is removed, since a mount point cannot be
        // deleted and a read-only mount would refuse the removal of its files.
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    [[nodiscard]] bool Mounted() const { return mounted_; }
    bool MakeReadOnly() {
        // A remount keeps the files already there and changes the flags only, so a test writes its
        // file first and calls this afterwards. Source and type are ignored for a remount and may
        // be null.
        return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string folder_;
    bool mounted_ = false;
};

// GoogleTest builds a new fixture object for each test, so each has its own dir. The members are
// public because the case table in AnExistingDestinationIsReplacedOnlyAfterYes reaches them
// through a FileOperationsTest reference, which protected members would not allow from the derived
// test class.
class FileOperationsTest : public ::testing::Test {
public:
    std::string Make(const std::string& name, const std::string& content) {
        const std::string path = dir.File(name);
        test::WriteFile(path, content);
        return path;
    }

    test::TempDir dir;
};

// ---- What exists, what is readable, what is the same file ----

TEST_F(FileOperationsTest, ExistsMeansAnyDirectoryEntryReadableMeansAFileThatOpens) {
    const std::string file = Make("a.jpg", "x");
    const std::string locked = Make("locked.jpg", "x");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    const std::string dangling = dir.File("dangling.jpg");
    // symlink does not check its target, so the link is made although "nowhere" does not exist. A
    // check that follows links would call the name free; PathExists must look at the entry itself.
    ASSERT_EQ(::symlink(dir.File("nowhere").c_str(), dangling.c_str()), 0);
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    struct Case {
        std::string path;
        bool exists;
        bool readable;
    };
    const Case cases[] = {
        {file, true, true},
        {dir.path().string(), true, false},  // a folder is not a readable file
        {dangling, true, false},             // a link to nothing still takes the name
        {locked, true, IsRoot()},            // nobody but root may read it; it exists all the same
        {fifo, true, true},                  // answered at once, not blocked waiting for a writer
        {dir.File("missing.jpg"), false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathExists(c.path), c.exists) << c.path;
        EXPECT_EQ(IsFileReadable(c.path), c.readable) << c.path;
    }
}

// Equal content or equal text proves nothing here: twin.jpg holds the same bytes in another inode
// and is not the same file, while a hard link, a soft link and a path through ".." all arrive at
// one inode.
TEST_F(FileOperationsTest, SameFileByDeviceAndInodeWhateverTheSpelling) {
    const std::string file = Make("a.jpg", "photo");
    const std::string twin = Make("twin.jpg", "photo");  // same content, another file
    const std::string hardLink = dir.File("hard.jpg");
    ASSERT_EQ(::link(file.c_str(), hardLink.c_str()), 0);
    const std::string softLink = dir.File("soft.jpg");
    ASSERT_EQ(::symlink(file.c_str(), softLink.c_str()), 0);
    fs::create_directory(dir.path() / "sub");
    // "sub" has to be a real folder: the system walks into it before it takes the "..", and the
    // path would not resolve without it. Joining with "/" does not normalise, so the dots stay in
    // the string.
    const std::string dotted = (dir.path() / "sub" / ".." / "." / "a.jpg").string();

    for (const std::string& other : {file, hardLink, softLink, dotted})
        EXPECT_TRUE(IsSameFile(file, other)) << other;
    EXPECT_FALSE(IsSameFile(file, twin));
    EXPECT_FALSE(IsSameFile(file, dir.File("missing.jpg")));
    // Two identical strings still give false when nothing is there, so a caller cannot take a
    // missing file for its own destination.
    EXPECT_FALSE(IsSameFile(dir.File("missing.jpg"), dir.File("missing.jpg")));
}

// ---- Folders ----

TEST_F(FileOperationsTest, CreateFolderPathMakesEveryMissingLevelOfAnAbsolutePath) {
    const fs::path deep = dir.path() / "a" / "b" / "c";
    // a, b and c are all missing at this point, and the final "/" must not count as a further,
    // nameless level.
    EXPECT_TRUE(CreateFolderPath(deep.string() + "/"));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(CreateFolderPath(deep.string()));  // all there already
    EXPECT_TRUE(CreateFolderPath("/"));
    EXPECT_TRUE(CreateFolderPath((dir.path() / "x//y").string()));
    EXPECT_TRUE(fs::is_directory(dir.path() / "x" / "y"));

    Make("file", "x");  // a file where a folder should be
    // The two calls differ in where the file stands: here it blocks a level on the way, in the
    // next call it is the last level itself. An existing entry counts as success only if it is a
    // folder.
    EXPECT_FALSE(CreateFolderPath((dir.path() / "file" / "below").string()));
    EXPECT_FALSE(CreateFolderPath((dir.path() / "file").string()));

    // No shell expands "~" here, and a relative path has no defined place: neither is created.
    const fs::path before = fs::current_path();
    // With the private folder as current folder, a wrongly accepted relative path would create its
    // folder here, where the two exists checks below look for it.
    fs::current_path(dir.path());
    EXPECT_FALSE(CreateFolderPath("~/Keep"));
    EXPECT_FALSE(CreateFolderPath("Keep"));
    EXPECT_FALSE(CreateFolderPath(""));
    EXPECT_FALSE(fs::exists(dir.path() / "~"));
    EXPECT_FALSE(fs::exists(dir.path() / "Keep"));
    // The current folder belongs to the whole process, so later tests would inherit the change.
    // The checks in between are EXPECT and not ASSERT, so a failed one does not return before this
    // line.
    fs::current_path(before);
}

// ---- Rename ----

TEST(RenameRulesTest, DecodingTheOfferedName) {
    // Two rows show the repeated search. "&amp;amp;" first becomes "&amp;", and the new text is
    // searched again and becomes "&". In "%%2020" the match starts at the second "%", giving "%
    // 20", which contains no further "%20".
    const std::pair<std::string, std::string> cases[] = {
        {"a%20b%2Cc&amp;d.jpg", "a b,c&d.jpg"},
        {"%20%20x", "  x"},
        {"&amp;amp;", "&"},  // the search starts again from the front after each replacement
        {"%%2020", "% 20"},
        {"%2c and %20", "%2c and  "},  // only the upper-case spelling
        {"plain.png", "plain.png"},
        {"", ""},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(DecodeRenameName(name), expected) << name;
}

// The result keeps the folder of the current path and takes the typed name; the current extension
// is added only when the typed name has no "." of its own. An empty optional means the name is
// refused.
TEST(RenameRulesTest, TargetsAndRefusedNames) {
    struct Case {
        std::string current;
        std::string typed;
        std::optional<std::string> target;
    };
    // For "..b" the last dot is the second one, so the name counts as having an extension and no
    // ".jpg" follows. The name with a zero byte is built with its length 3; from the bare literal
    // the string would end at "a" and be a valid name.
    const Case cases[] = {
        {"/p/a.jpg", "b", "/p/b.jpg"},
        {"/p/a.jpg", "b.png", "/p/b.png"},  // a new extension, no conversion
        {"/p/a.tar.gz", "b", "/p/b.gz"},    // the extension from the last "."
        {"/p.d/a", "b", "/p.d/b"},          // a dot in a folder name is no extension
        {"/p/A.jpg", "a.jpg", "/p/a.jpg"},
        {"/p/a.jpg", " b ", "/p/ b .jpg"},
        {"/p/a.jpg", "", std::nullopt},
        {"/p/a.jpg", "x/y", std::nullopt},
        {"/p/a.jpg", "../b.jpg", std::nullopt},
        {"/p/a.jpg", "..", std::nullopt},
        {"/p/a.jpg", ".", std::nullopt},
        {"/p/a.jpg", std::string("a\0b", 3), std::nullopt},
        {"/p/a.jpg", "..b", "/p/..b"},  // an ordinary (hidden) name
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenameTarget(c.current, c.typed), c.target) << c.current << " " << c.typed;
}

TEST_F(FileOperationsTest, RenameNeverReplacesAnExistingFile) {
    const std::string a = Make("a.jpg", "A");
    const std::string b = Make("b.jpg", "B");
    EXPECT_EQ(RenameWithoutReplacing(a, b), RenameResult::TargetExists);
    EXPECT_EQ(test::ReadFile(a), "A");
    EXPECT_EQ(test::ReadFile(b), "B");

    // POSIX rename does nothing and still reports success when both names are links to one file.
    // Relying on it would report a rename while a.jpg was still there, so this case has to come
    // back as TargetExists.
    const std::string hardLink = dir.File("hard.jpg");  // another name of the same file is taken too
    ASSERT_EQ(::link(a.c_str(), hardLink.c_str()), 0);
    EXPECT_EQ(RenameWithoutReplacing(a, hardLink), RenameResult::TargetExists);
    EXPECT_TRUE(fs::exists(a));

    // On a case-sensitive file system A.jpg is a free name, so this is an ordinary rename and the
    // old spelling is gone afterwards.
    EXPECT_EQ(RenameWithoutReplacing(a, dir.File("A.jpg")), RenameResult::Renamed);  // another letter case
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(test::ReadFile(dir.File("A.jpg")), "A");
    EXPECT_EQ(RenameWithoutReplacing(dir.File("missing"), dir.File("c.jpg")), RenameResult::Failed);
}

// The fallbacks for file systems without RENAME_NOREPLACE (and without hard links), run here by
// making the first calls fail as such a file system would.
TEST_F(FileOperationsTest, RenameFallbacksStillNeverReplace) {
    struct Fallback {
        const char* name;
        RenameCalls calls;
    };
    // Linux answers EINVAL when a file system does not support a rename flag, and EPERM when it
    // has no hard links. The first row fails just the first call, so the hard link does the work;
    // the second row fails both, which leaves looking for the target and then renaming.
    const Fallback fallbacks[] = {
        {"hard link",
         {[](const char*, const char*) {
              errno = EINVAL;
              return -1;
          },
          nullptr}},
        {"look then rename",
         {[](const char*, const char*) {
              errno = EINVAL;
              return -1;
          },
          [](const char*, const char*) {
              errno = EPERM;
              return -1;
          }}},
    };
    for (const Fallback& fallback : fallbacks) {
        SCOPED_TRACE(fallback.name);
        const std::string a = Make("a.jpg", "A");
        const std::string b = Make("b.jpg", "B");
        SetRenameCallsForTesting(fallback.calls);
        EXPECT_EQ(RenameWithoutReplacing(a, b), RenameResult::TargetExists);
        EXPECT_EQ(test::ReadFile(b), "B");
        EXPECT_EQ(RenameWithoutReplacing(a, dir.File("c.jpg")), RenameResult::Renamed);
        // The replaced calls stay in force until they are reset, so without this line later
        // renames would still meet the failing ones. Only EXPECT checks stand between the two
        // settings, so a failed check cannot skip the reset.
        SetRenameCallsForTesting({});
        EXPECT_FALSE(fs::exists(a));
        EXPECT_EQ(test::ReadFile(dir.File("c.jpg")), "A");
        // The next row needs c.jpg to be free again, otherwise its second rename would give
        // TargetExists. a.jpg needs no removal: it has been renamed away.
        fs::remove(b);
        fs::remove(dir.File("c.jpg"));
    }
}

// ---- Copy and move ----

struct Answers {
    // The reply to every question, No unless set: Answers yes{true} fills this first member and
    // leaves the count at 0.
    bool reply = false;
    int asked = 0;
    // The returned function holds a pointer to this object, so the Answers must stay alive and in
    // place while a transfer can still ask. The count shows both that a question came and that it
    // came once.
    std::function<bool()> Confirm() {
        return [this] {
            ++asked;
            return reply;
        };
    }
};

TEST_F(FileOperationsTest, CopyKeepsModeAndModificationTimeAndLeavesNoTemporaryFile) {
    const std::string source = Make("a.jpg", std::string(300000, 'p'));
    // chmod is not subject to the umask, so the source has exactly 0640 on every machine. The copy
    // must show the same bits, which neither a private 0600 temporary file nor a file made under
    // the usual umask would have.
    ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
    SetModificationTime(source, 1000000000);
    fs::create_directory(dir.path() / "out");
    const std::string copy = (dir.path() / "out" / "b.jpg").string();

    Answers answers;
    ASSERT_EQ(TransferFile(source, copy, TransferKind::Copy, answers.Confirm()), TransferOutcome::Done);
    // The name was free, so there was nothing to ask about.
    EXPECT_EQ(answers.asked, 0);
    EXPECT_EQ(test::ReadFile(copy), test::ReadFile(source));
    const struct stat copied = StatOf(copy);
    // The mask keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the
    // file type that st_mode also carries.
    EXPECT_EQ(copied.st_mode & 07777, 0640u);
    EXPECT_EQ(copied.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(copied.st_mtim.tv_nsec, 123456789);
    EXPECT_TRUE(ExtraEntries(dir.path() / "out", {"b.jpg"}).empty());
}

TEST_F(FileOperationsTest, AnExistingDestinationIsReplacedOnlyAfterYes) {
    // Whether a destination exists is decided by its directory entry: a file nobody may read, and a
    // link that leads nowhere, are asked about like any other.
    struct Case {
        const char* name;
        // A function and not a ready path, because an accepted transfer uses up the destination:
        // it is built anew for each of the six rounds, two kinds times three cases.
        std::function<std::string(FileOperationsTest&)> make;
    };
    const Case cases[] = {
        {"plain file", [](FileOperationsTest& t) { return t.Make("old.jpg", "OLD"); }},
        {"mode 000 file",
         [](FileOperationsTest& t) {
             const std::string path = t.Make("old.jpg", "OLD");
             EXPECT_EQ(::chmod(path.c_str(), 0), 0);
             return path;
         }},
        {"dangling link",
         [](FileOperationsTest& t) {
             const std::string path = t.dir.File("old.jpg");
             EXPECT_EQ(::symlink(t.dir.File("nowhere").c_str(), path.c_str()), 0);
             return path;
         }},
    };
    for (const TransferKind kind : {TransferKind::Copy, TransferKind::Move}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (kind == TransferKind::Copy ? " copy" : " move"));
            const std::string source = Make("new.jpg", "NEW");
            const std::string destination = c.make(*this);
            struct stat before {};
            // lstat looks at the entry itself; stat would fail on the dangling link. The inode
            // number is compared after the refusal: an entry that had been replaced by a new file
            // would have another one.
            ASSERT_EQ(::lstat(destination.c_str(), &before), 0);

            Answers no;
            EXPECT_EQ(TransferFile(source, destination, kind, no.Confirm()), TransferOutcome::Declined);
            EXPECT_EQ(no.asked, 1);
            struct stat after {};
            ASSERT_EQ(::lstat(destination.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(test::ReadFile(source), "NEW");

            // The same pair is used again after the refusal, which also shows that a No leaves
            // both sides fit for a second try. Replacing the mode 000 file needs write permission
            // on its folder, not on the file.
            Answers yes{true};
            EXPECT_EQ(TransferFile(source, destination, kind, yes.Confirm()), TransferOutcome::Done);
            EXPECT_EQ(yes.asked, 1);
            EXPECT_EQ(test::ReadFile(destination), "NEW");
            EXPECT_EQ(fs::exists(source), kind == TransferKind::Copy);
            // In the dangling link round this also shows that the link itself was replaced:
            // writing through it would have created "nowhere" in this folder, and that name would
            // be listed here.
            EXPECT_TRUE(ExtraEntries(dir.path(), {"new.jpg", "old.jpg"}).empty());
            // After a move the source is already gone, and fs::remove just returns false for a
            // missing file. The destination must go as well, since symlink fails in a later round
            // if its name is taken.
            fs::remove(source);
            fs::remove(destination);
        }
    }
}

TEST_F(FileOperationsTest, CopyOrMoveOntoTheSameFileTouchesNothing) {
    const std::string file = Make("a.jpg", "precious");
    const std::string hardLink = dir.File("hard.jpg");
    ASSERT_EQ(::link(file.c_str(), hardLink.c_str()), 0);
    const std::string softLink = dir.File("soft.jpg");
    ASSERT_EQ(::symlink(file.c_str(), softLink.c_str()), 0);
    fs::create_directory(dir.path() / "sub");
    const std::string dotted = (dir.path() / "sub" / ".." / "a.jpg").string();

    for (const TransferKind kind : {TransferKind::Copy, TransferKind::Move})
        for (const std::string& destination : {file, hardLink, softLink, dotted}) {
            // The reply is Yes so that nothing but the same-file check can stop the transfer. The
            // count of 0 further down shows that this check comes before the question.
            Answers yes{true};
            EXPECT_EQ(TransferFile(file, destination, kind, yes.Confirm()), TransferOutcome::SameFile)
                << destination;
            EXPECT_EQ(yes.asked, 0);
            EXPECT_EQ(test::ReadFile(file), "precious");
            // The two links are a.jpg and hard.jpg; a soft link does not count. Had a transfer put
            // a new file in place of hard.jpg, or removed the source after a move, the count would
            // be 1.
            EXPECT_EQ(StatOf(file).st_nlink, 2u);
            EXPECT_TRUE(fs::is_symlink(softLink));
        }
}

TEST_F(FileOperationsTest, FailedCopiesLeaveTheDestinationAndNoTemporaryFile) {
    const std::string source = Make("a.jpg", "NEW");
    fs::create_directory(dir.path() / "folder");
    // With Yes as the reply, the failures below cannot be mistaken for a refusal by the user.
    Answers yes{true};
    // A folder in the destination's place is never replaced.
    EXPECT_EQ(TransferFile(source, (dir.path() / "folder").string(), TransferKind::Copy, yes.Confirm()),
              TransferOutcome::Failed);
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
    EXPECT_EQ(TransferFile(dir.File("missing.jpg"), dir.File("b.jpg"), TransferKind::Copy, yes.Confirm()),
              TransferOutcome::Failed);
    EXPECT_EQ(TransferFile(dir.path().string(), dir.File("b.jpg"), TransferKind::Copy, yes.Confirm()),
              TransferOutcome::Failed);  // a folder is not copied
    // TransferFile does not make missing parent folders, and a move that fails this way must keep
    // its source, which the read below confirms.
    EXPECT_EQ(TransferFile(source, dir.File("no/such/folder/b.jpg"), TransferKind::Move, yes.Confirm()),
              TransferOutcome::Failed);
    EXPECT_EQ(test::ReadFile(source), "NEW");
    EXPECT_TRUE(ExtraEntries(dir.path(), {"a.jpg", "folder"}).empty());
}

TEST_F(FileOperationsTest, MoveAcrossFileSystemsCopiesKeepsTimesAndRemovesTheSource) {
    ShmDir other;
    // On a single file system a plain rename would be enough and the copy-and-remove path would
    // not run, so the test is skipped when the device numbers are equal.
    if (other.path().empty() || StatOf(other.path()).st_dev == StatOf(dir.path().string()).st_dev)
        GTEST_SKIP() << "/dev/shm is missing or on the temporary folder's file system";
    const std::string source = Make("a.jpg", std::string(100000, 'm'));
    ASSERT_EQ(::chmod(source.c_str(), 0604), 0);
    SetModificationTime(source, 1200000000);
    const std::string old = other.File("a.jpg");
    test::WriteFile(old, "OLD");

    Answers yes{true};
    ASSERT_EQ(TransferFile(source, old, TransferKind::Move, yes.Confirm()), TransferOutcome::Done);
    EXPECT_EQ(yes.asked, 1);
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(test::ReadFile(old), std::string(100000, 'm'));
    EXPECT_EQ(StatOf(old).st_mode & 07777, 0604u);
    EXPECT_EQ(StatOf(old).st_mtim.tv_sec, 1200000000);
    // Looks in the destination's folder, where a temporary file from the copy would have been
    // left.
    EXPECT_TRUE(ExtraEntries(other.path(), {"a.jpg"}).empty());

    // And back, to a new name.
    ASSERT_EQ(TransferFile(old, dir.File("back.jpg"), TransferKind::Move, yes.Confirm()),
              TransferOutcome::Done);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(test::ReadFile(dir.File("back.jpg")), std::string(100000, 'm'));
}

// A move across file systems whose source cannot be removed keeps both files and says so.
TEST_F(FileOperationsTest, MoveAcrossFileSystemsKeepsBothWhenTheSourceCannotBeRemoved) {
    ShmDir other;
    if (other.path().empty()) GTEST_SKIP() << "/dev/shm is missing";
    const fs::path sourceFolder = dir.path() / "locked";
    fs::create_directory(sourceFolder);
    // Declared inside the test body, so the mount is gone before the fixture's dir, which contains
    // the mount point, is destroyed. The pointer stays empty when not root.
    std::unique_ptr<OwnTmpfs> mount;
    std::string source;
    if (IsRoot()) {
        // Root ignores folder permissions: a read-only file system stops the removal.
        mount = std::make_unique<OwnTmpfs>(sourceFolder.string());
        if (!mount->Mounted()) GTEST_SKIP() << "running as root without the right to mount a file system";
        source = (sourceFolder / "a.jpg").string();
        test::WriteFile(source, "both");
        // The file had to be written first: from here on the mount refuses writing and unlinking,
        // while reading for the copy still works. The new tmpfs has a device of its own, so this
        // branch needs no st_dev comparison.
        ASSERT_TRUE(mount->MakeReadOnly());
    } else {
        if (StatOf(other.path()).st_dev == StatOf(dir.path().string()).st_dev)
            GTEST_SKIP() << "/dev/shm is on the temporary folder's file system";
        source = (sourceFolder / "a.jpg").string();
        test::WriteFile(source, "both");
        // Removing a file needs write permission on its folder, not on the file. 0555 takes that
        // away but still allows the folder to be entered and the source to be read.
        ASSERT_EQ(::chmod(sourceFolder.c_str(), 0555), 0);
    }
    const std::string destination = other.File("a.jpg");
    // No confirm function is needed, because the destination name is free in the new folder. The
    // outcome differs from both Done and Failed, so a caller can tell that the copy exists and the
    // source does too.
    EXPECT_EQ(TransferFile(source, destination, TransferKind::Move, nullptr),
              TransferOutcome::CopiedSourceKept);
    EXPECT_EQ(test::ReadFile(source), "both");
    EXPECT_EQ(test::ReadFile(destination), "both");
}

// ---- Delete ----

TEST_F(FileOperationsTest, DeleteWithoutTheTrashRemovesForGood) {
    const std::string file = Make("a.jpg", "x");
    EXPECT_EQ(DeleteFileOrRecycle(file, false), DeleteResult::Deleted);
    EXPECT_FALSE(fs::exists(file));
    std::string reason;
    // The file went in the first call, so the second has nothing to remove; it must fail and fill
    // in the reason.
    EXPECT_EQ(DeleteFileOrRecycle(file, false, &reason), DeleteResult::Failed);
    EXPECT_FALSE(reason.empty());
}

TEST_F(FileOperationsTest, DeleteToTheTrashLeavesAFilesEntryAndATrashInfo) {
    const fs::path trash = kHome / "data" / "Trash";
    // The home trash takes files from its own file system; for others the freedesktop rules use a
    // trash on the file's own volume, and the entries would not be found under kHome.
    if (StatOf(kHome.string()).st_dev != StatOf(dir.path().string()).st_dev)
        GTEST_SKIP() << "the private home is not on the temporary folder's file system";
    const std::string file = Make("to trash 1.jpg", "keep me");
    ASSERT_EQ(DeleteFileOrRecycle(file, true), DeleteResult::Trashed);
    EXPECT_FALSE(fs::exists(file));
    // The trash keeps a pair for each item: the file under "files" and a record of the same name
    // plus ".trashinfo" under "info". The name is unchanged only while the trash holds no other
    // item so called, so other tests must not trash a file with this name.
    EXPECT_EQ(test::ReadFile((trash / "files" / "to trash 1.jpg").string()), "keep me");
    const std::string info = test::ReadFile((trash / "info" / "to trash 1.jpg.trashinfo").string());
    EXPECT_NE(info.find("[Trash Info]"), std::string::npos);
    // The path is stored escaped as a URI path: the blank as %20.
    std::string escaped = file;
    // Each pass replaces the first remaining blank, and "%20" has none, so the loop ends: "to
    // trash 1.jpg" becomes "to%20trash%201.jpg". No other character is escaped here, so the
    // temporary folder's path must not need it.
    for (std::size_t at = escaped.find(' '); at != std::string::npos; at = escaped.find(' '))
        escaped.replace(at, 1, "%20");
    EXPECT_NE(info.find("Path=" + escaped + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("DeletionDate="), std::string::npos);
}

// Where no trash can take a file (tmpfs has none), the trash was asked for and the file stays.
TEST_F(FileOperationsTest, DeleteToTheTrashNeverDeletesForGoodWhenTheTrashRefuses) {
    std::vector<std::pair<std::string, std::string>> places;  // (what, folder)
    ShmDir shm;
    // If the home folder were on the same file system, its trash could take the file and there
    // would be no refusal to check.
    if (!shm.path().empty() && StatOf(shm.path()).st_dev != StatOf(kHome.string()).st_dev)
        places.emplace_back("/dev/shm", shm.path());
    const fs::path ownFolder = dir.path() / "tmpfs";
    fs::create_directory(ownFolder);
    // Held outside the branch below so that the mount lasts until the loop over the places has
    // finished.
    std::unique_ptr<OwnTmpfs> own;
    if (IsRoot()) {
        own = std::make_unique<OwnTmpfs>(ownFolder.string());
        if (own->Mounted()) places.emplace_back("own tmpfs", ownFolder.string());
    }
    if (places.empty()) GTEST_SKIP() << "no tmpfs apart from the home folder's file system to try";
    for (const auto& [what, folder] : places) {
        SCOPED_TRACE(what);
        const std::string file = folder + "/a.jpg";
        test::WriteFile(file, "stays");
        std::string reason;
        // The refusal has its own result, apart from Failed, so a caller can offer deletion for
        // good as a separate decision. The file's content is read next to show that it was not
        // removed.
        EXPECT_EQ(DeleteFileOrRecycle(file, true, &reason), DeleteResult::TrashRefused);
        EXPECT_EQ(test::ReadFile(file), "stays");
        EXPECT_FALSE(reason.empty());
    }
}

}  // namespace
}  // namespace brivel
