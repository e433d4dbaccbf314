#pragma once
// The user's external commands ("External1" .. "External19" with their titles): what a stored value
// means, the menu text it gives, and carrying it out. The viewer reads the values at every menu show
// and every run, so the settings editor's changes take effect at once.
//
// Nothing is ever run through a shell: a program gets the shown file's absolute path as its one
// argument, exactly as it is (spaces, quotes, a leading "-" and all), and a stored value is never
// split into words.
#include "FileOperations.h"

#include <functional>
#include <optional>
#include <string>

namespace brivel {

enum class ExternalKind {
    None,    // not defined, or "COPY " / "MOVE " with nothing after it
    CopyTo,  // "COPY " + folder
    MoveTo,  // "MOVE " + folder
    Run,     // any other text: the file to open with the shown file
};

struct ExternalCommand {
    ExternalKind kind = ExternalKind::None;
    std::string target;  // the folder (untrimmed) or the whole value to open
};

// Reads a stored value. The prefixes are exactly "COPY " and "MOVE " (upper case, one blank); any
// other text, "copy /x" included, is a Run value.
[[nodiscard]] ExternalCommand ParseExternalCommand(const std::string& value);

// The setting names of command n (1 .. 19).
[[nodiscard]] std::string ExternalValueName(int n);
[[nodiscard]] std::string ExternalTitleName(int n);
// The stored texts of command n, empty when missing or too long for their buffer.
[[nodiscard]] std::string ReadExternalValue(int n);
[[nodiscard]] std::string ReadExternalTitle(int n);

// The menu text command n shows: "<title>\tCtrl <n>" when both its value and its title are set
// (commands 10 to 19 get the "Ctrl <n>" too, though no key is bound to them); nothing otherwise, and
// the menu shows its built-in text.
[[nodiscard]] std::optional<std::string> ExternalMenuText(int n, const std::string& value,
                                                          const std::string& title);

// The destination of a COPY or MOVE: the folder, a "/" unless it ends with one, the source's name.
[[nodiscard]] std::string DestinationInFolder(const std::string& folder, const std::string& sourcePath);

// Copies or moves the file into the folder, creating the folder and its parents first when missing.
// A folder that is not absolute ("~/Keep": no shell expands it) is never created. The same-file and
// replace rules of TransferFile apply; nothing happens to a source that is not a file.
[[nodiscard]] TransferOutcome CopyMoveToFolder(const std::string& source, const std::string& folder,
                                               TransferKind kind,
                                               const std::function<bool()>& confirmReplace);

// How a Run value is started.
enum class LaunchMethod {
    None,                // nothing to start: a relative path, or a name found nowhere
    Program,             // an executable file (absolute, or a bare name found on PATH)
    DesktopEntry,        // a ".desktop" file, launched by the desktop's rules with the file
    DefaultApplication,  // any other file: opened with the desktop's default application for it
};

struct LaunchPlan {
    LaunchMethod method = LaunchMethod::None;
    std::string target;  // absolute path of the program, desktop file or document
};

// Decides, from the file system and PATH, how a Run value is started.
[[nodiscard]] LaunchPlan PlanLaunch(const std::string& value);

// Starts the plan without waiting for it. The shown file goes along as the one argument, except when
// nothing is shown or the image was pasted (it has no file). A document opened with its default
// application is opened alone. True when something was started.
bool Launch(const LaunchPlan& plan, const std::string& currentPath);

}  // namespace brivel
