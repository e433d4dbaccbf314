#pragma once
// The viewer's commands as one table of data. Menus, shortcuts, the toolbar, status prompts, tool tips
// and the enabling of every item are built from it; the joystick mapping and the settings editor store
// its ids. Nothing else in the program lists commands by hand.
#include "CommandId.h"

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
    PixelsNotPastedNotVideo,  // a file's image is shown (a pasted image has no file to copy or move)
    Pixels,                   // an image is shown, not the placeholder of a file nothing could read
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
    Cmd id;
    const char* caption;  // menu text before the tab, "&" marks the mnemonic; null: no menu item
    const char* label;    // what the menu shows after the tab
    std::array<KeyChord, kMaxKeysPerCommand> keys;
    const char* prompt;   // status bar prompt
    const char* tooltip;  // tool tip; null when the string has none
    EnableRule rule;
    CommandOwner owner;
};

// The whole table, one row per id, in id order.
[[nodiscard]] std::span<const CommandInfo> AllCommands();
// The row of an id, or null.
[[nodiscard]] const CommandInfo* FindCommand(Cmd id);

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
    Cmd id;              // for Command
    const char* title;   // for SubMenu
    const MenuItem* items;  // for SubMenu: items until an End entry
};
struct MenuInfo {
    const char* title;
    const MenuItem* items;  // until an End entry
};
[[nodiscard]] std::span<const MenuInfo> MenuBar();

// The toolbar: a command id and the freedesktop name of its icon (taken from the desktop's icon theme,
// else from the icons Brivel brings); Cmd::NoCommand is a separator.
struct ToolbarButton {
    Cmd id;
    const char* icon;
};
[[nodiscard]] std::span<const ToolbarButton> ToolbarCommands();

// The status bar's five panes after the message area: id and the sample text that sizes it.
struct StatusPaneInfo {
    int id;
    const char* sample;
};
[[nodiscard]] std::span<const StatusPaneInfo> StatusPanes();

// The id of the recent-file menu item at `index` (0 .. 7): the recent files have one row, RecentFirst,
// for the whole run RecentFirst .. RecentLast.
[[nodiscard]] Cmd RecentFileCommand(std::size_t index);

// Index of the External command (0 .. 18) behind an id, or -1.
[[nodiscard]] int ExternalIndexOf(Cmd id);

// The commands a joystick button can be given, in the order the settings editor offers them. `item`
// is the editor's list text, `buttonName` the short name its settings window shows on a mapped button
// ("3 - Zoom In"). The first row, Cmd::NoCommand, is "Default": the button keeps its built-in command.
struct JoystickChoice {
    Cmd id;
    const char* item;
    const char* buttonName;
};
[[nodiscard]] std::span<const JoystickChoice> JoystickChoices();
// The row of a stored command id other than 0, or null when the id is not a choice.
[[nodiscard]] const JoystickChoice* FindJoystickChoice(Cmd id);

// The joystick thread's button table: button n (1 .. 16) is row n - 1. An unmapped button sends its
// built-in command (Cmd::NoCommand: none). A classic joystick reports button n as `joystickMask`; a gamepad reports
// buttons 1 .. 10 as `padMask` in its button word, and `padName` is that gamepad button's name
// (null for 11 .. 16, which a gamepad does not have).
struct JoystickButton {
    Cmd builtInCommand;
    std::uint16_t joystickMask;
    std::uint16_t padMask;
    const char* padName;
};
inline constexpr int kJoystickButtonCount = 16;
[[nodiscard]] std::span<const JoystickButton, kJoystickButtonCount> JoystickButtons();

// The gamepad's button word: the bits its buttons and directions occupy.
namespace pad {
inline constexpr std::uint16_t DpadUp = 0x0001, DpadDown = 0x0002, DpadLeft = 0x0004, DpadRight = 0x0008,
                               Start = 0x0010, Back = 0x0020, LeftThumb = 0x0040, RightThumb = 0x0080,
                               LeftShoulder = 0x0100, RightShoulder = 0x0200, A = 0x1000, B = 0x2000,
                               X = 0x4000, Y = 0x8000;
}  // namespace pad

}  // namespace brivel
