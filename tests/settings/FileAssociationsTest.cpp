// Registering file associations for the current user, checked with the desktop's own tools: GLib
// (gio) and xdg-utils read what was written, desktop-file-validate judges the entry, and gio launch
// runs it.
#include "AssociationRegistrar.h"
#include "FileAssociations.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace brivel {
namespace {

namespace fs = std::filesystem;

// A stand-in for the viewer that writes the arguments it was given, one per line.
std::string WriteFakeViewer(const fs::path& folder) {
    fs::create_directories(folder);
    const std::string program = (folder / "Brivel").string();
    // Quoting "$@" keeps each argument whole, so a file name that was split at a blank on the way
    // would show as several lines. The script finds its output path in BRIVEL_TEST_ARGUMENTS,
    // which SetUp puts into the environment of the tools.
    test::WriteFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$BRIVEL_TEST_ARGUMENTS\"\n");
    // The script needs the execute permission, or nothing could start it as a program.
    fs::permissions(program, fs::perms::owner_all);
    return program;
}

// Gives each test data and configuration folders inside a temporary folder. The registration
// receives them as UserFolders and the desktop's tools receive the same paths through the XDG
// variables, so what one writes is what the others read.
class FileAssociationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folders_.data = dir_.File("data");
        folders_.config = dir_.File("config");
        // XDG_CURRENT_DESKTOP is emptied so that the answers depend less on the desktop the tests
        // run under: with a name in it, gio and xdg-mime also look for that desktop's own list of
        // defaults.
        environment_ = {"XDG_DATA_HOME=" + folders_.data, "XDG_CONFIG_HOME=" + folders_.config,
                        "XDG_CURRENT_DESKTOP=", "BRIVEL_TEST_ARGUMENTS=" + dir_.File("arguments")};
    }

    // Standard output and error of a tool run against the temporary folders.
    std::string Run(const std::string& program, const std::vector<std::string>& arguments, int* status = nullptr) {
        std::string output;
        // The environment is taken as it stands at each call, so variables a test appends to
        // environment_ apply to the runs after that point. A caller that passes no status sees a
        // failing tool only through its output.
        const int result = test::RunProgram(program, arguments, &output, environment_);
        if (status) *status = result;
        return output;
    }

    test::TempDir dir_;
    UserFolders folders_;
    std::vector<std::string> environment_;
};

// Two layers of escaping add up: a quote in the path becomes \" by the rules for Exec arguments,
// and the backslash is then doubled because the line is a string value, which gives \\". A single
// backslash in the path ends up as four for the same reason.
TEST_F(FileAssociationsTest, ExecLinesQuoteThePathByTheDesktopEntryRules) {
    struct Case {
        std::string program;
        std::optional<std::string> exec;
    };
    // A null result means that no line can be written: for a percent sign, a line break, bytes
    // that are not UTF-8 and an empty path. Valid UTF-8 such as the accented letter passes through
    // unchanged.
    const Case cases[] = {
        {"/usr/lib/brivel/Brivel", "\"/usr/lib/brivel/Brivel\" %f"},
        {"/opt/my apps/Brivel", "\"/opt/my apps/Brivel\" %f"},
        {"/a\"b/Brivel", "\"/a\\\\\"b/Brivel\" %f"},
        {"/a$b`c/Brivel", "\"/a\\\\$b\\\\`c/Brivel\" %f"},
        {"/a\\b/Brivel", "\"/a\\\\\\\\b/Brivel\" %f"},
        {"/100%/Brivel", std::nullopt},
        {"/caf\xc3\xa9/Brivel", "\"/caf\xc3\xa9/Brivel\" %f"},
        {"/bad\nline/Brivel", std::nullopt},
        {"/not\xff-utf8/Brivel", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ExecLineFor(c.program), c.exec) << c.program;
}

// GLib is the oracle for the quoting: it must start the program at the awkward path with the file.
TEST_F(FileAssociationsTest, TheDesktopEntryIsValidAndStartsTheViewerWithTheFile) {
    // The folder name gathers the characters that quoting has to survive: blanks, double and
    // single quotes, a dollar sign, backquotes, a backslash and a letter of two bytes.
    const std::string viewer = WriteFakeViewer(dir_.path() / "odd \"name\" $HOME `x` \\ 'q' \xc3\xa9");
    const std::string entryPath = dir_.File("brivel.desktop");
    const auto entry = DesktopEntryFor(viewer, {"image/png", "image/x-brivel-bgra", "image/svg+xml"});
    ASSERT_TRUE(entry.has_value());
    test::WriteFile(entryPath, *entry);
    int status = -1;
    // The output is checked as well as the status, because the validator can print warnings or
    // hints and still exit with 0.
    const std::string validation = Run("desktop-file-validate", {entryPath}, &status);
    EXPECT_EQ(status, 0) << validation;
    EXPECT_EQ(validation, "");

    // The blank and the "$1" show whether the name arrives as one argument and unexpanded; a split
    // name would leave more than one line in the arguments file.
    const std::string picture = dir_.File("my picture $1.png");
    test::WriteFile(picture, "x");
    const std::string launch = Run("gio", {"launch", entryPath, picture}, &status);
    ASSERT_EQ(status, 0) << launch;
    // gio starts the program and returns; wait for the stand-in to have written its arguments.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waiting for the line break, not just for the file, matters because the shell creates the
    // file empty before printf fills it. The first rounds may run before the file exists, so
    // ReadFile has to cope with a missing one. After ten seconds the loop gives up and the
    // comparison below fails.
    while (test::ReadFile(dir_.File("arguments")).find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(test::ReadFile(dir_.File("arguments")), picture + "\n");
}

TEST_F(FileAssociationsTest, TheEntryClaimsTheTypesItIsGivenAndNoOthers) {
    struct Case {
        const char* name;
        std::vector<std::string> types;
        const char* line;  // the MimeType line, or null for none
    };
    // A name is kept when it has one slash with text on both sides and no blank, semicolon or
    // equals sign. The semicolon separates types on this line, so "x/y;z" would otherwise be read
    // as two entries. A repeated type keeps its first place, as image/webp does.
    const Case cases[] = {
        {"in the given order, each once",
         {"image/webp", "image/jpeg", "image/webp", "image/qoi"},
         "MimeType=image/webp;image/jpeg;image/qoi;\n"},
        {"names that are no MIME types left out",
         {"image/png", "", "image", "/png", "image/", "a b/c", "x/y;z", "x/y=z", "a/b/c",
          "text/x-brivel-image-list"},
         "MimeType=image/png;text/x-brivel-image-list;\n"},
        {"no types, no line", {}, nullptr},
    };
    for (const Case& c : cases) {
        const auto entry = DesktopEntryFor("/usr/lib/brivel/Brivel", c.types);
        ASSERT_TRUE(entry.has_value()) << c.name;
        // The line break put before the expected text ties it to the start of a line. With no
        // types the entry is still made, but without the MimeType key.
        if (c.line)
            EXPECT_NE(entry->find(std::string("\n") + c.line), std::string::npos) << c.name << ":\n"
                                                                                  << *entry;
        else
            EXPECT_EQ(entry->find("MimeType="), std::string::npos) << c.name << ":\n" << *entry;
    }
}

// The desktop's own answer, before and after: types nobody ticked keep the application the system
// gives them, because the user's entry (whose claims outrank the system's) claims only the ticked
// types; a later registration adds to the earlier one.
TEST_F(FileAssociationsTest, OnlyTheTickedTypesChangeHandsAndLaterRegistrationsAddToThem) {
    const std::string viewer = WriteFakeViewer(dir_.path() / "program");
    // A private system folder where another viewer claims the common image types.
    const std::string system = dir_.File("system");
    fs::create_directories(system + "/applications");
    test::WriteFile(system + "/applications/other.desktop",
                    "[Desktop Entry]\nType=Application\nName=Other Viewer\nExec=true %f\n"
                    "MimeType=image/png;image/gif;image/webp;image/jpeg;image/bmp;\n");
    // This builds the cache in which gio looks up the types that entries claim. Without it
    // other.desktop would not be found as the default, and the "before" checks would fail.
    ASSERT_EQ(test::RunProgram("update-desktop-database", {system + "/applications"}), 0);
    // The system folders are replaced too, so that applications installed on the machine cannot
    // answer for these types in place of other.desktop.
    environment_.push_back("XDG_DATA_DIRS=" + system);
    environment_.push_back("XDG_CONFIG_DIRS=" + dir_.File("system-config"));
    // "gio's answer | xdg-mime's answer"
    const auto defaultOf = [this](const std::string& type) {
        const std::string gio = Run("gio", {"mime", type});
        // The bytes are the curly quotes that gio prints around the type, so the match relies on
        // gio answering in English with those quotes.
        const std::string prefix = "Default application for \xe2\x80\x9c" + type + "\xe2\x80\x9d: ";
        const std::size_t at = gio.find(prefix);
        // Takes what stands between the prefix and the end of its line. If no line break followed,
        // the count would still be larger than what is left, and substr would return the rest.
        const std::string gioDefault =
            at == std::string::npos ? "(none)"
                                    : gio.substr(at + prefix.size(), gio.find('\n', at) - at - prefix.size());
        // The line break is dropped so that both answers fit in one string, and a disagreement
        // between gio and xdg-mime fails the comparison.
        std::string xdg = Run("xdg-mime", {"query", "default", type});
        if (!xdg.empty() && xdg.back() == '\n') xdg.pop_back();
        return gioDefault + " | " + xdg;
    };
    const std::string other = "other.desktop | other.desktop", brivel = "brivel.desktop | brivel.desktop";
    for (const char* type : {"image/png", "image/gif", "image/webp", "image/jpeg", "image/bmp"})
        ASSERT_EQ(defaultOf(type), other) << "before, " << type;

    // JPG and JPEG share image/jpeg, so these four extensions claim three types, with image/jpeg
    // at the place of the first of the two.
    ASSERT_TRUE(RegisterExtensions(viewer, {"WEBP", "JPG", "JPEG", "QOI"}, folders_));
    for (const char* type : {"image/webp", "image/jpeg", "image/qoi"})
        EXPECT_EQ(defaultOf(type), brivel) << type;
    for (const char* type : {"image/png", "image/gif", "image/bmp"})
        EXPECT_EQ(defaultOf(type), other) << type;
    const std::string entryPath = folders_.data + "/applications/brivel.desktop";
    EXPECT_NE(test::ReadFile(entryPath).find("\nMimeType=image/webp;image/jpeg;image/qoi;\n"),
              std::string::npos)
        << test::ReadFile(entryPath);

    // Only PNG is passed, yet the entry must go on claiming the three earlier types. The
    // registration therefore has to read the entry already there and append image/png to its list,
    // not write a list of its own.
    ASSERT_TRUE(RegisterExtensions(viewer, {"PNG"}, folders_));
    for (const char* type : {"image/webp", "image/jpeg", "image/qoi", "image/png"})
        EXPECT_EQ(defaultOf(type), brivel) << "after the second, " << type;
    for (const char* type : {"image/gif", "image/bmp"})
        EXPECT_EQ(defaultOf(type), other) << "after the second, " << type;
    EXPECT_NE(test::ReadFile(entryPath).find("\nMimeType=image/webp;image/jpeg;image/qoi;image/png;\n"),
              std::string::npos)
        << test::ReadFile(entryPath);
}

TEST_F(FileAssociationsTest, RegisteringMakesBrivelTheDefaultAndKeepsTheUsersOtherLines) {
    const std::string viewer = WriteFakeViewer(dir_.path() / "program");
    const std::string listPath = folders_.config + "/mimeapps.list";
    fs::create_directories(folders_.config);
    // The carriage return is deliberate: finding this line again with it shows that a line the
    // registration has no business with keeps its exact bytes.
    const std::string foreign = "x-scheme-handler/http=firefox.desktop;\r\n";
    const std::string before = "# keep me\n[Default Applications]\nimage/png=eog.desktop;\n" + foreign +
                               "[Added Associations]\nimage/png=gimp.desktop;\n";
    test::WriteFile(listPath, before);

    ASSERT_TRUE(RegisterExtensions(viewer, {"PNG", "JPG", "JPEG", "QOI", "BGRA", "LST"}, folders_));

    for (const char* type : {"image/png", "image/jpeg", "image/qoi", "image/x-brivel-bgra", "text/x-brivel-image-list"}) {
        EXPECT_EQ(Run("xdg-mime", {"query", "default", type}), "brivel.desktop\n") << type;
        const std::string gio = Run("gio", {"mime", type});
        EXPECT_NE(gio.find(std::string("Default application for \xe2\x80\x9c") + type + "\xe2\x80\x9d: brivel.desktop"),
                  std::string::npos)
            << gio;
    }

    const std::string after = test::ReadFile(listPath);
    EXPECT_NE(after.find("# keep me\n"), std::string::npos);
    EXPECT_NE(after.find(foreign), std::string::npos);
    // image/png is also a key in this section, so an edit that went by the key alone, without
    // regard to the section, would be caught here.
    EXPECT_NE(after.find("[Added Associations]\nimage/png=gimp.desktop;\n"), std::string::npos);
    // The previous default stays next in line; GIF was not chosen.
    EXPECT_NE(after.find("image/png=brivel.desktop;eog.desktop;\n"), std::string::npos);
    EXPECT_EQ(after.find("image/gif"), std::string::npos);
    // The backup has to equal the earlier list byte for byte, including the line that was changed.
    EXPECT_EQ(test::ReadFile(listPath + ".bak"), before);

    // The system knows the new types by name and QOI files also by their content.
    test::WriteFile(dir_.File("a.qoi"), "qoif....");
    // The length of 14 is given because the text contains null bytes; without it the string would
    // end after "qoif". As the name has no extension, only the content can lead to the type.
    test::WriteFile(dir_.File("qoi-without-extension"), std::string("qoif\0\0\0\1\0\0\0\1\4\0", 14));
    test::WriteFile(dir_.File("pictures.lst"), "/tmp/a.png\n");
    test::WriteFile(dir_.File("raw.bgra"), std::string(8, '\0'));
    struct Case {
        const char* file;
        const char* type;
    };
    for (const Case& c : {Case{"a.qoi", "image/qoi"}, Case{"qoi-without-extension", "image/qoi"},
                          Case{"pictures.lst", "text/x-brivel-image-list"}, Case{"raw.bgra", "image/x-brivel-bgra"}}) {
        const std::string info = Run("gio", {"info", "-a", "standard::content-type", dir_.File(c.file)});
        EXPECT_NE(info.find(std::string("standard::content-type: ") + c.type + "\n"), std::string::npos)
            << c.file << ": " << info;
    }

    // A second registration keeps one backup: the list as it was just before.
    const std::string beforeSecond = test::ReadFile(listPath);
    // The backup of the first registration is replaced by this one. PNG is asked about again
    // below, because adding GIF must not undo a default set earlier.
    ASSERT_TRUE(RegisterExtensions(viewer, {"GIF"}, folders_));
    EXPECT_EQ(test::ReadFile(listPath + ".bak"), beforeSecond);
    EXPECT_EQ(Run("xdg-mime", {"query", "default", "image/gif"}), "brivel.desktop\n");
    EXPECT_EQ(Run("xdg-mime", {"query", "default", "image/png"}), "brivel.desktop\n");
}

TEST_F(FileAssociationsTest, AFailingOrMissingUpdateProgramIsAFailure) {
    const std::string viewer = WriteFakeViewer(dir_.path() / "program");
    const std::string tools = dir_.File("tools");
    fs::create_directories(tools);
    test::WriteFile(tools + "/update-desktop-database", "#!/bin/sh\nexit 1\n");
    fs::permissions(tools + "/update-desktop-database", fs::perms::owner_all);
    // The value is copied into a string because the pointer from getenv may not survive the setenv
    // calls below, and a null pointer cannot be turned into a string.
    const std::string previousPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // PATH is changed in the test process itself, since environment_ reaches only the tools
    // started through Run. The failing script stands first and is found before the real tool.
    setenv("PATH", (tools + ":" + previousPath).c_str(), 1);
    const bool failingTool = RegisterExtensions(viewer, {"PNG"}, folders_);
    // Nothing is put at this path, so a search through PATH finds no tool at all.
    setenv("PATH", dir_.File("empty").c_str(), 1);
    const bool missingTools = RegisterExtensions(viewer, {"QOI"}, folders_);
    // PATH is restored before the results are judged, because later tests in the same process
    // share it.
    setenv("PATH", previousPath.c_str(), 1);
    EXPECT_FALSE(failingTool);
    EXPECT_FALSE(missingTools);
    // What could be written was written.
    EXPECT_TRUE(fs::exists(folders_.data + "/applications/brivel.desktop"));
    // Registering no extensions counts as a success, even after the two failures.
    EXPECT_TRUE(RegisterExtensions(viewer, {}, folders_));
}

// The percent sign in the folder name makes an Exec line impossible. The list must then not be
// created, since a default would point to an entry that cannot start the viewer.
TEST_F(FileAssociationsTest, AViewerPathNoEntryCanHoldSetsNoDefaults) {
    const std::string viewer = WriteFakeViewer(dir_.path() / "100%");
    EXPECT_FALSE(RegisterExtensions(viewer, {"PNG"}, folders_));
    EXPECT_FALSE(fs::exists(folders_.config + "/mimeapps.list"));
}

TEST_F(FileAssociationsTest, AnUnreadableListIsLeftAlone) {
    const std::string viewer = WriteFakeViewer(dir_.path() / "program");
    // A folder where the list should be cannot be read as a list, and must not be replaced.
    fs::create_directories(folders_.config + "/mimeapps.list");
    EXPECT_FALSE(RegisterExtensions(viewer, {"PNG"}, folders_));
    // Reporting the failure is not enough: the folder must still be there, so the list cannot be
    // written by first removing whatever has its name.
    EXPECT_TRUE(fs::is_directory(folders_.config + "/mimeapps.list"));
}

}  // namespace
}  // namespace brivel
