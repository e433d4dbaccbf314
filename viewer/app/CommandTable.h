#pragma once
// The viewer's commands as one table of data. Menus, shortcuts, the toolbar, status prompts, tool tips
// and the enabling of every item are built from it; the joystick mapping and the settings editor store
// its ids. Nothing else in the program lists commands by hand.
#include <QtCore/qnamespace.h>

#include <array>
#include <cstdint>
#include <span>

namespace brivel {

// When a command may run and whether its menu item shows a check mark. The state these rules read is
// gathered by the frame into a CommandContext.
enum class EnableRule : std::uint8_t {
    Always,
    FileShown,
    FileShownCheckedWhileLockZoom,
    FileShownOrBookmark,
    Bookmark,
    FileNotPastedNotVideo,
    PixelsNotVideo,
    FileNotPasted,
    PixelsNoAnimation,
    PixelsWithAnimation,
    Selection,
    ClipboardBitmap,
    UndoSnapshot,
    ExifPosition,
    JpegName,
    JpegNameAndSelection,
    CheckedWhileJoystick,
    CheckedWhileGestures,
    ExternalCommandSet,
    CheckedWhileToolbar,
    CheckedWhileStatusBar,
    NoHandler,  // nothing handles it, so it is never enabled (Cut)
};

// Who runs a command: the frame (files, navigation, dialogs, zoom codes), or the view's dispatcher
// (operations on the shown image).
enum class CommandOwner : std::uint8_t { Frame, View, Nobody };

// One key of the accelerator table: Qt modifier bits and a Qt key code.
struct KeyChord {
    std::uint32_t modifiers = 0;
    int key = 0;
    [[nodiscard]] constexpr bool IsSet() const { return key != 0; }
    constexpr bool operator==(const KeyChord&) const = default;
};

inline constexpr std::size_t kMaxKeysPerCommand = 3;

struct CommandInfo {
    int id;
    const char* caption;  // menu text before the tab, "&" marks the mnemonic; null: no menu item
    const char* label;    // what the menu shows after the tab
    std::array<KeyChord, kMaxKeysPerCommand> keys;
    const char* prompt;   // status bar prompt
    const char* tooltip;  // tool tip; null when the string has none
    EnableRule rule;
    CommandOwner owner;
};

// Command ids used by name in code.
namespace cmd {
inline constexpr int First = 4000, NextOrFrame = 4001, Previous = 4002, PaddleNext = 4003,
                     PaddlePrevious = 4004, Last = 4009, ScrollHome = 4010, ScrollDown = 4011,
                     ScrollUp = 4012, ScrollLeft = 4013, ScrollRight = 4014, PageDown = 4015,
                     PageUp = 4016, ScrollTopRight = 4017, ScrollBottomLeft = 4019, Reinstall = 4020,
                     FitScreen = 4021, Fullscreen = 4022, Reload = 4025, NextFrame = 4026,
                     PauseAnimation = 4027, NextImage = 4028, OriginalSize = 4030, ZoomIn = 4031,
                     ZoomOut = 4032, LockZoom = 4033, Information = 4034, UseJoystick = 4035,
                     ZoomInTwice = 4036, ZoomOutTwice = 4037, ClearSelection = 4038,
                     HasSelectionQuery = 4039, Exit = 4040, DeleteFile = 4041, Refresh = 4070,
                     NoEffect = 4074, Settings = 4090, UseGestures = 4092, RefreshList = 4094,
                     SaveSourceFolder = 4097, ClearRecent = 4135, BatchConvert = 4150, FitWidth = 4153,
                     FitHeight = 4154, FitImage = 4155, Bookmark = 4156, OpenBookmark = 4157,
                     ClearBookmark = 4158, Random = 4160, PreviousRandom = 4161, Open = 57601,
                     SaveAs = 57604, RecentFirst = 57616, RecentLast = 57623, Undo = 57643,
                     About = 57664, ToggleToolbar = 59392, ToggleStatusBar = 59393, Nothing = 5000;
}  // namespace cmd

// The whole table, one row per id, in id order.
[[nodiscard]] std::span<const CommandInfo> AllCommands();
// The row of an id, or null.
[[nodiscard]] const CommandInfo* FindCommand(int id);

// What the enabling rules look at.
struct CommandContext {
    bool fileShown = false;
    bool pastedImage = false;
    bool video = false;  // the shown file is ".mp4" or ".webm"
    bool viewHasPixels = false;
    bool animationPresent = false;
    bool animationPaused = false;
    bool selection = false;
    bool clipboardBitmap = false;
    bool undoSnapshot = false;
    bool exifPosition = false;
    bool jpegName = false;  // the file name ends with ".jpg" or ".jpeg"
    bool lockZoom = false;
    bool joystick = false;
    bool gestures = false;
    bool bookmark = false;
    bool toolbarVisible = false;
    bool statusBarVisible = false;
    std::array<bool, 19> externalSet{};  // "External1" .. "External19" have a value
};

struct CommandState {
    bool enabled = false;
    bool checkable = false;
    bool checked = false;
};

[[nodiscard]] CommandState EvaluateCommand(const CommandInfo& command, const CommandContext& context);

// The menu bar as data: top-level menus with their items, sub-menus and separators.
enum class MenuItemKind : std::uint8_t { Command, Separator, SubMenu, RecentFiles, End };
struct MenuItem {
    MenuItemKind kind;
    int id;              // for Command
    const char* title;   // for SubMenu
    const MenuItem* items;  // for SubMenu: items until an End entry
};
struct MenuInfo {
    const char* title;
    const MenuItem* items;  // until an End entry
};
[[nodiscard]] std::span<const MenuInfo> MenuBar();

// The toolbar: command ids, 0 for a separator.
[[nodiscard]] std::span<const int> ToolbarCommands();

// The status bar's five panes after the message area: id and the sample text that sizes it.
struct StatusPaneInfo {
    int id;
    const char* sample;
};
[[nodiscard]] std::span<const StatusPaneInfo> StatusPanes();

// Index of the External command (0 .. 18) behind an id, or -1.
[[nodiscard]] int ExternalIndexOf(int id);

}  // namespace brivel
