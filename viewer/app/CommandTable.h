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
    int id;
    const char* caption;  // menu text before the tab, "&" marks the mnemonic; null: no menu item
    const char* label;    // what the menu shows after the tab
    std::array<KeyChord, kMaxKeysPerCommand> keys;
    const char* prompt;   // status bar prompt
    const char* tooltip;  // tool tip; null when the string has none
    EnableRule rule;
    CommandOwner owner;
};

// Command ids used by name in code: handlers and bindings use these, never the numbers.
namespace cmd {
inline constexpr int First = 4000;
inline constexpr int NextOrFrame = 4001;
inline constexpr int Previous = 4002;
inline constexpr int PaddleNext = 4003;
inline constexpr int PaddlePrevious = 4004;
inline constexpr int Last = 4009;
inline constexpr int ScrollHome = 4010;
inline constexpr int ScrollDown = 4011;
inline constexpr int ScrollUp = 4012;
inline constexpr int ScrollLeft = 4013;
inline constexpr int ScrollRight = 4014;
inline constexpr int PageDown = 4015;
inline constexpr int PageUp = 4016;
inline constexpr int ScrollTopRight = 4017;
inline constexpr int ScrollBottomLeft = 4019;
inline constexpr int Reinstall = 4020;
inline constexpr int FitScreen = 4021;
inline constexpr int Fullscreen = 4022;
inline constexpr int Reload = 4025;
inline constexpr int NextFrame = 4026;
inline constexpr int PauseAnimation = 4027;
inline constexpr int NextImage = 4028;
inline constexpr int OriginalSize = 4030;
inline constexpr int ZoomIn = 4031;
inline constexpr int ZoomOut = 4032;
inline constexpr int LockZoom = 4033;
inline constexpr int Information = 4034;
inline constexpr int UseJoystick = 4035;
inline constexpr int ZoomInTwice = 4036;
inline constexpr int ZoomOutTwice = 4037;
inline constexpr int ClearSelection = 4038;
inline constexpr int HasSelectionQuery = 4039;
inline constexpr int Exit = 4040;
inline constexpr int DeleteFile = 4041;
inline constexpr int JpegRotate90 = 4050;
inline constexpr int JpegRotate180 = 4051;
inline constexpr int JpegRotate270 = 4052;
inline constexpr int JpegRotate360 = 4053;
inline constexpr int JpegRotateAuto = 4055;
inline constexpr int JpegFlipVertical = 4057;
inline constexpr int JpegFlipHorizontal = 4058;
inline constexpr int ExternalFirst = 4061;
inline constexpr int ExternalNinth = 4069;
inline constexpr int Refresh = 4070;
inline constexpr int ExportRiot = 4072;
inline constexpr int RenameFile = 4073;
inline constexpr int NoEffect = 4074;
inline constexpr int ExternalTenth = 4080;
inline constexpr int ExternalLast = 4089;
inline constexpr int Settings = 4090;
inline constexpr int UseGestures = 4092;
inline constexpr int RefreshList = 4094;
inline constexpr int SaveSourceFolder = 4097;
inline constexpr int RotateLeft = 4099;
inline constexpr int RotateRight = 4100;
inline constexpr int FlipVertical = 4101;
inline constexpr int FlipHorizontal = 4102;
inline constexpr int UpsideDown = 4103;
inline constexpr int Crop = 4104;
inline constexpr int LosslessCrop = 4105;
inline constexpr int Sharpen = 4106;
inline constexpr int Soften = 4107;
inline constexpr int Blur = 4108;
inline constexpr int Pixelate = 4109;
inline constexpr int Aspect1x1 = 4112;
inline constexpr int Aspect4x3 = 4113;
inline constexpr int Aspect16x9 = 4114;
inline constexpr int SharpenMore = 4115;
inline constexpr int Resample = 4116;
inline constexpr int CustomSelection = 4117;
inline constexpr int Properties = 4118;
inline constexpr int ToggleTransparency = 4119;
inline constexpr int Negative = 4120;
inline constexpr int Grayscale = 4121;
inline constexpr int ReadBarcode = 4122;
inline constexpr int CopyFilename = 4123;
inline constexpr int Outline = 4124;
inline constexpr int CopyFile = 4125;
inline constexpr int MoveFile = 4126;
inline constexpr int FloydSteinberg = 4128;
inline constexpr int OrderedDither = 4129;
inline constexpr int Burkes = 4130;
inline constexpr int Stucki = 4131;
inline constexpr int ThresholdDither = 4132;
inline constexpr int LeftRightSwap = 4133;
inline constexpr int TrimBorders = 4134;
inline constexpr int ClearRecent = 4135;
inline constexpr int RemoveTransparency = 4136;
inline constexpr int SetToBackground = 4140;
inline constexpr int FillFromBackground = 4141;
inline constexpr int RoundedCorners = 4142;
inline constexpr int ViewTransparencyOnly = 4146;
inline constexpr int PasteWithTransparency = 4147;
inline constexpr int CopyFrame = 4149;
inline constexpr int BatchConvert = 4150;
inline constexpr int Ellipse = 4151;
inline constexpr int Rectangle = 4152;
inline constexpr int FitWidth = 4153;
inline constexpr int FitHeight = 4154;
inline constexpr int FitImage = 4155;
inline constexpr int Bookmark = 4156;
inline constexpr int OpenBookmark = 4157;
inline constexpr int ClearBookmark = 4158;
inline constexpr int GoogleMaps = 4159;
inline constexpr int Random = 4160;
inline constexpr int PreviousRandom = 4161;
inline constexpr int Box = 4170;
inline constexpr int JoinAbove = 4171;
inline constexpr int JoinRight = 4172;
inline constexpr int JoinLeft = 4173;
inline constexpr int JoinBelow = 4174;
inline constexpr int BlackAndWhite = 4175;
inline constexpr int LoadTransparency = 4176;
inline constexpr int AddBorders = 4177;
inline constexpr int ShowSelectedColour = 4178;
inline constexpr int PerformOcr = 4179;
inline constexpr int Aspect15x10 = 4180;
inline constexpr int Aspect10x8 = 4181;
inline constexpr int JpegGrayscale = 4182;
inline constexpr int RestartAnimation = 4183;
inline constexpr int Nothing = 5000;
inline constexpr int Open = 57601;
inline constexpr int SaveAs = 57604;
inline constexpr int RecentFirst = 57616;
inline constexpr int RecentLast = 57623;
inline constexpr int Copy = 57634;
inline constexpr int Cut = 57635;
inline constexpr int Paste = 57637;
inline constexpr int SelectAll = 57642;
inline constexpr int Undo = 57643;
inline constexpr int About = 57664;
inline constexpr int ToggleToolbar = 59392;
inline constexpr int ToggleStatusBar = 59393;
// Every name above, so the table can be checked to hold each of them.
inline constexpr int kNamed[] = {
    First, NextOrFrame, Previous, PaddleNext, PaddlePrevious, Last, ScrollHome, ScrollDown,
    ScrollUp, ScrollLeft, ScrollRight, PageDown, PageUp, ScrollTopRight, ScrollBottomLeft,
    Reinstall, FitScreen, Fullscreen, Reload, NextFrame, PauseAnimation, NextImage, OriginalSize,
    ZoomIn, ZoomOut, LockZoom, Information, UseJoystick, ZoomInTwice, ZoomOutTwice, ClearSelection,
    HasSelectionQuery, Exit, DeleteFile, JpegRotate90, JpegRotate180, JpegRotate270, JpegRotate360,
    JpegRotateAuto, JpegFlipVertical, JpegFlipHorizontal, ExternalFirst, ExternalNinth, Refresh,
    ExportRiot, RenameFile, NoEffect, ExternalTenth, ExternalLast, Settings, UseGestures,
    RefreshList, SaveSourceFolder, RotateLeft, RotateRight, FlipVertical, FlipHorizontal,
    UpsideDown, Crop, LosslessCrop, Sharpen, Soften, Blur, Pixelate, Aspect1x1, Aspect4x3,
    Aspect16x9, SharpenMore, Resample, CustomSelection, Properties, ToggleTransparency, Negative,
    Grayscale, ReadBarcode, CopyFilename, Outline, CopyFile, MoveFile, FloydSteinberg,
    OrderedDither, Burkes, Stucki, ThresholdDither, LeftRightSwap, TrimBorders, ClearRecent,
    RemoveTransparency, SetToBackground, FillFromBackground, RoundedCorners, ViewTransparencyOnly,
    PasteWithTransparency, CopyFrame, BatchConvert, Ellipse, Rectangle, FitWidth, FitHeight,
    FitImage, Bookmark, OpenBookmark, ClearBookmark, GoogleMaps, Random, PreviousRandom, Box,
    JoinAbove, JoinRight, JoinLeft, JoinBelow, BlackAndWhite, LoadTransparency, AddBorders,
    ShowSelectedColour, PerformOcr, Aspect15x10, Aspect10x8, JpegGrayscale, RestartAnimation,
    Nothing, Open, SaveAs, RecentFirst, RecentLast, Copy, Cut, Paste, SelectAll, Undo, About,
    ToggleToolbar, ToggleStatusBar,
};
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

// The toolbar: a command id and the freedesktop name of its icon (taken from the desktop's icon theme,
// else from the icons Brivel brings); id 0 is a separator.
struct ToolbarButton {
    int id;
    const char* icon;
};
[[nodiscard]] std::span<const ToolbarButton> ToolbarCommands();

// The status bar's five panes after the message area: id and the sample text that sizes it.
struct StatusPaneInfo {
    int id;
    const char* sample;
};
[[nodiscard]] std::span<const StatusPaneInfo> StatusPanes();

// Index of the External command (0 .. 18) behind an id, or -1.
[[nodiscard]] int ExternalIndexOf(int id);

// The commands a joystick button can be given, in the order the settings editor offers them. `item`
// is the editor's list text, `buttonName` the short name its settings window shows on a mapped button
// ("3 - Zoom In"). The first row, id 0, is "Default": the button keeps its built-in command.
struct JoystickChoice {
    int id;
    const char* item;
    const char* buttonName;
};
[[nodiscard]] std::span<const JoystickChoice> JoystickChoices();
// The row of a stored command id other than 0, or null when the id is not a choice.
[[nodiscard]] const JoystickChoice* FindJoystickChoice(int id);

// The joystick thread's button table: button n (1 .. 16) is row n - 1. An unmapped button sends its
// built-in command (0: none). A classic joystick reports button n as `joystickMask`; a gamepad reports
// buttons 1 .. 10 as `padMask` in its button word, and `padName` is that gamepad button's name
// (null for 11 .. 16, which a gamepad does not have).
struct JoystickButton {
    int builtInCommand;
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
