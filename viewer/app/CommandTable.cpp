/*
 * Holds the viewer's fixed tables of commands, joystick settings, menus, toolbar buttons and
 * status panes, and answers lookups in them. The command id ties the tables together: menu,
 * toolbar and joystick entries refer to a command by its id, and kCommands holds the row with its
 * keys, enabling rule and owner. Constexpr walks over the tables run inside static_asserts, so a
 * broken reference or a key bound twice stops the build. At run time a caller takes a row from
 * AllCommands or FindCommand and passes it with a CommandContext to EvaluateCommand to learn its
 * current state.
 */
#include "CommandTable.h"

#include "KeyLabel.h"

#include <algorithm>

namespace brivel {
namespace {

using R = EnableRule;
using O = CommandOwner;
using Keys = std::array<KeyChord, kMaxKeysPerCommand>;

// Kept as plain 32-bit integers, so that joining two of them with | gives an integer again and not
// a Qt flags object.
constexpr std::uint32_t kCtrl = Qt::ControlModifier;
constexpr std::uint32_t kShift = Qt::ShiftModifier;
constexpr std::uint32_t kAlt = Qt::AltModifier;

// These builders put the modifiers first and the key second, the order in which a KeyChord is
// initialised. K leaves the modifiers at 0 and so means the bare key: K(Qt::Key_L) and
// Shift(Qt::Key_L) are different chords and belong to different commands, 4099 and 4033.
constexpr KeyChord K(int key) { return {0, key}; }
constexpr KeyChord Ctrl(int key) { return {kCtrl, key}; }
constexpr KeyChord Shift(int key) { return {kShift, key}; }
constexpr KeyChord Alt(int key) { return {kAlt, key}; }
constexpr KeyChord CtrlShift(int key) { return {kCtrl | kShift, key}; }
// Leaves every slot of the array unset. A row with fewer chords than kMaxKeysPerCommand has unset
// slots too, so code that reads the keys has to ask IsSet before it uses one.
constexpr Keys None{};

// Enter is both the main Return key and the keypad's Enter, as the one virtual key was.
constexpr CommandInfo kCommands[] = {
    {4000, "First File", "Ctrl+Home", {Ctrl(Qt::Key_Home)}, "Goto the first image file", "First File In List", R::FileShown, O::Frame},
    {4001, "Next File or Frame", "Space", {K(Qt::Key_Space)}, "Show next image or frame", "Next Image", R::FileShownOrBookmark, O::Frame},
    {4002, "Previous File", "Bkspace", {K(Qt::Key_Backspace)}, "Show previous image", "Prev Image", R::FileShown, O::Frame},
    {4003, "Paddle Next", ".", {K(Qt::Key_Period)}, "Show next image (right-aligned)", "Next Image", R::FileShown, O::Frame},
    {4004, "Paddle Previous", ",", {K(Qt::Key_Comma)}, "Show previous image (right-aligned)", "Prev Image", R::FileShown, O::Frame},
    {4009, "Last File", "Ctrl+End", {Ctrl(Qt::Key_End)}, "Goto the last image file", "Last File In List", R::FileShown, O::Frame},
    {4010, nullptr, "", {K(Qt::Key_Home)}, "", nullptr, R::Always, O::View},
    {4011, nullptr, "", {K(Qt::Key_Down)}, "", nullptr, R::Always, O::View},
    {4012, nullptr, "", {K(Qt::Key_Up)}, "", nullptr, R::Always, O::View},
    {4013, nullptr, "", {K(Qt::Key_Left)}, "", nullptr, R::Always, O::View},
    {4014, nullptr, "", {K(Qt::Key_Right)}, "", nullptr, R::Always, O::View},
    {4015, nullptr, "", {K(Qt::Key_PageDown)}, "", nullptr, R::Always, O::View},
    {4016, nullptr, "", {K(Qt::Key_PageUp)}, "", nullptr, R::Always, O::View},
    {4017, nullptr, "", {Ctrl(Qt::Key_PageUp)}, "", nullptr, R::Always, O::View},
    {4019, nullptr, "", {K(Qt::Key_End)}, "", nullptr, R::Always, O::View},
    {4020, nullptr, "", None, "", nullptr, R::Always, O::View},
    {4021, "Fit to Screen", "Ctrl+T", {Ctrl(Qt::Key_T)}, "Zoom the image to fit to the screen size", nullptr, R::FileShown, O::Frame},
    {4022, "Fullscreen", "Enter", {K(Qt::Key_Return), K(Qt::Key_Enter), Alt(Qt::Key_Return)}, "Enter fullscreen mode", nullptr, R::FileShown, O::Frame},
    {4025, nullptr, "", None, "", nullptr, R::Always, O::View},
    {4026, nullptr, "", None, "", nullptr, R::Always, O::View},
    {4027, "Pause Animation", "Pause/Break", {K(Qt::Key_Pause)}, "", nullptr, R::PixelsWithAnimation, O::View},
    {4028, nullptr, "", None, "Show next image", "Next Image", R::FileShown, O::Frame},
    {4030, "Original Size", "Ctrl+0", {Ctrl(Qt::Key_0)}, "Reset the zoom level to 100%", nullptr, R::FileShown, O::Frame},
    {4031, "Zoom In", "+", {K(Qt::Key_Equal), K(Qt::Key_Plus)}, "Zoom in", nullptr, R::FileShown, O::View},
    {4032, "Zoom Out", "-", {K(Qt::Key_Minus)}, "Zoom out", nullptr, R::FileShown, O::View},
    {4033, "Lock Zoom ", "Ctrl+L", {Shift(Qt::Key_L), Ctrl(Qt::Key_L)}, "Lock the current zoom ratio", nullptr, R::FileShownCheckedWhileLockZoom, O::View},
    {4034, "&Information", "I", {K(Qt::Key_I)}, "Displays image information inline in the image", nullptr, R::FileShown, O::View},
    {4035, "Use &Joystick", "", None, "Enable or disable joystick navigation", "Use Joystick", R::CheckedWhileJoystick, O::Frame},
    {4036, nullptr, "", None, "", nullptr, R::Always, O::View},
    {4037, nullptr, "", None, "", nullptr, R::Always, O::View},
    {4038, nullptr, "", None, "", nullptr, R::Always, O::View},
    {4039, nullptr, "", None, "", nullptr, R::Always, O::View},
    {4040, "E&xit", "Esc", {K(Qt::Key_Escape), K(Qt::Key_Q)}, "Exit the current viewing mode", "Exit mode", R::Always, O::Frame},
    {4041, "&Delete File...", "Del", {K(Qt::Key_D), K(Qt::Key_Delete)}, "Delete the current file", "Delete File", R::FileNotPastedNotVideo, O::Frame},
    {4050, "&Rotate 90°", "F9", {K(Qt::Key_F9)}, "Lossless JPEG rotate an image 90 degrees clockwise", "Rotate 90", R::JpegName, O::Frame},
    {4051, "R&otate 180°", "F8", {K(Qt::Key_F8)}, "Lossless JPEG rotate an image 180 degrees clockwise", "Rotate 180", R::JpegName, O::Frame},
    {4052, "Ro&tate 270°", "F7", {K(Qt::Key_F7)}, "Lossless JPEG rotate an image 270 degrees clockwise", "Rotate 270", R::JpegName, O::Frame},
    {4053, "Rotat&e 360°  (strip EXIF)", "F6", {K(Qt::Key_F6)}, "Lossless JPEG rotate an image 360 degrees and strips EXIF information", "Rotate 360", R::JpegName, O::Frame},
    {4055, "Rotate &Automatic", "F10", {K(Qt::Key_F10)}, "Automatic lossless JPEG rotation using EXIF data", "Rotate Automatic", R::JpegName, O::Frame},
    {4057, "Flip &Vertical", "", None, "Lossless JPEG vertical flip", "Flip Vertical", R::JpegName, O::Frame},
    {4058, "Flip &Horizontal", "", None, "Lossless JPEG horizontal flip", "Flip Horizontal", R::JpegName, O::Frame},
    {4061, "External 1", "Ctrl 1", {Ctrl(Qt::Key_1)}, "External Application 1", "External Application", R::ExternalCommandSet, O::Frame},
    {4062, "External 2", "Ctrl 2", {Ctrl(Qt::Key_2)}, "External Application 2", "External Application", R::ExternalCommandSet, O::Frame},
    {4063, "External 3", "Ctrl 3", {Ctrl(Qt::Key_3)}, "External Application 3", "External Application", R::ExternalCommandSet, O::Frame},
    {4064, "External 4", "Ctrl 4", {Ctrl(Qt::Key_4)}, "External Application 4", "External Application", R::ExternalCommandSet, O::Frame},
    {4065, "External 5", "Ctrl 5", {Ctrl(Qt::Key_5)}, "External Application 5", "External Application", R::ExternalCommandSet, O::Frame},
    {4066, "External 6", "Ctrl 6", {Ctrl(Qt::Key_6)}, "External Application 6", "External Application", R::ExternalCommandSet, O::Frame},
    {4067, "External 7", "Ctrl 7", {Ctrl(Qt::Key_7)}, "External Application 7", "External Application", R::ExternalCommandSet, O::Frame},
    {4068, "External 8", "Ctrl 8", {Ctrl(Qt::Key_8)}, "External Application 8", "External Application", R::ExternalCommandSet, O::Frame},
    {4069, "External 9", "Ctrl 9", {Ctrl(Qt::Key_9)}, "External Application 9", "External Application", R::ExternalCommandSet, O::Frame},
    {4070, "&Refresh", "F5", {K(Qt::Key_F5)}, "Reload the current file", "Refresh File", R::FileNotPastedNotVideo, O::Frame},
    {4072, "&Export to RIOT...", "", None, "Export the current image into the Riot plugin", "Export to Riot", R::PixelsNotVideo, O::View},
    {4073, "Re&name File...", "F2", {K(Qt::Key_F2)}, "Rename the current file", "Rename File", R::FileNotPastedNotVideo, O::Frame},
    {4074, nullptr, "", {K(Qt::Key_F12)}, "", nullptr, R::Always, O::Frame},
    {4080, "External 10", "", None, "External Application 10", "External Application", R::ExternalCommandSet, O::Frame},
    {4081, "External 11", "", None, "External Application 11", "External Application", R::ExternalCommandSet, O::Frame},
    {4082, "External 12", "", None, "External Application 12", "External Application", R::ExternalCommandSet, O::Frame},
    {4083, "External 13", "", None, "External Application 13", "External Application", R::ExternalCommandSet, O::Frame},
    {4084, "External 14", "", None, "External Application 14", "External Application", R::ExternalCommandSet, O::Frame},
    {4085, "External 15", "", None, "External Application 15", "External Application", R::ExternalCommandSet, O::Frame},
    {4086, "External 16", "", None, "External Application 16", "External Application", R::ExternalCommandSet, O::Frame},
    {4087, "External 17", "", None, "External Application 17", "External Application", R::ExternalCommandSet, O::Frame},
    {4088, "External 18", "", None, "External Application 18", "External Application", R::ExternalCommandSet, O::Frame},
    {4089, "External 19", "", None, "External Application 19", "External Application", R::ExternalCommandSet, O::Frame},
    {4090, "Properties / &Settings", "P", {K(Qt::Key_P)}, "Configure settings and options", "Settings", R::Always, O::Frame},
    {4092, "Use Mouse &Gestures", "", None, "Enable or disable mouse gestures", "Use Mouse Gestures", R::CheckedWhileGestures, O::Frame},
    {4094, "Refresh File &List", "Ctrl+F5", {Ctrl(Qt::Key_F5)}, "Refresh the current directory listing", "Refresh File List", R::FileShown, O::Frame},
    {4097, "Sa&ve (source folder)", "Ctrl+S", {Ctrl(Qt::Key_S)}, "Save the active document to the originating folder", nullptr, R::PixelsNotVideo, O::View},
    {4099, "Rotate &Left", "L", {K(Qt::Key_L)}, "Rotates the image left", nullptr, R::PixelsNoAnimation, O::View},
    {4100, "Rotate &Right", "R", {K(Qt::Key_R)}, "Rotates the image right", nullptr, R::PixelsNoAnimation, O::View},
    {4101, "&Vertical Flip", "V", {K(Qt::Key_V)}, "Flips the image vertically", nullptr, R::PixelsNoAnimation, O::View},
    {4102, "&Horizontal Flip", "H", {K(Qt::Key_H)}, "Flips the image horizontally", nullptr, R::PixelsNoAnimation, O::View},
    {4103, "&Upside Down", "U", {K(Qt::Key_U)}, "Rotates the image upside-down", nullptr, R::PixelsNoAnimation, O::View},
    {4104, "C&rop", "Ctrl+Y", {Ctrl(Qt::Key_Y)}, "Crops the current image selection", nullptr, R::Selection, O::View},
    {4105, "Lossless &Crop", "Ctrl+Shift+J", {CtrlShift(Qt::Key_J)}, "Lossless crop an image to the nearest JPEG tile", "Lossless Crop", R::JpegNameAndSelection, O::Frame},
    {4106, "Sharpen", "", None, "Sharpens the image", nullptr, R::PixelsNoAnimation, O::View},
    {4107, "Soften", "", None, "Softens the image", nullptr, R::PixelsNoAnimation, O::View},
    {4108, "Blur", "", None, "Blurs the image", nullptr, R::PixelsNoAnimation, O::View},
    {4109, "Pixelate", "X", {K(Qt::Key_X)}, "Pixelates the image", nullptr, R::PixelsNoAnimation, O::View},
    {4112, "1:1", "", None, "Changes the selection aspect ratio to 1:1", nullptr, R::Selection, O::View},
    {4113, "4:3", "", None, "Changes the selection aspect ratio to 4:3", nullptr, R::Selection, O::View},
    {4114, "16:9", "", None, "Changes the selection aspect ratio to 16:9", nullptr, R::Selection, O::View},
    {4115, "Sharpen More", "", None, "Sharpens the image even more", "Sharpen More", R::PixelsNoAnimation, O::View},
    {4116, "Re&sample / Resize...", "Ctrl+R", {Ctrl(Qt::Key_R)}, "Resamples the image", "Resample Image", R::PixelsNoAnimation, O::View},
    {4117, "Custom Selection....", "Shift+C", {Shift(Qt::Key_C)}, "Set a custom selection region", "Custom Selection", R::FileShown, O::View},
    {4118, "&Properties", "Shift+F10", {Shift(Qt::Key_F10)}, "Show image properties", "Show Properties", R::FileShown, O::Frame},
    {4119, "&Toggle Transparency", "T", {K(Qt::Key_T)}, "Toggles the transparency layer if present", "Toggle Transparent", R::PixelsNoAnimation, O::View},
    {4120, "&Negative", "", None, "Produces a negative of the image", "Negative Image", R::PixelsNoAnimation, O::View},
    {4121, "&Grayscale", "", None, "Produces a grayscale version of the image", "Grayscale Image", R::PixelsNoAnimation, O::View},
    {4122, "Read &Barcode / QR-code...", "Ctrl+Q", {Ctrl(Qt::Key_Q)}, "Read any barcode or QR code in the image", "Read Barcode", R::PixelsNoAnimation, O::View},
    {4123, "Copy Filename", "F11", {K(Qt::Key_F11)}, "Copy the current image filename to the clipboard", nullptr, R::FileNotPasted, O::View},
    {4124, "&Outline Image", "O", {K(Qt::Key_O)}, "Outlines the image edges", "Outline Image", R::PixelsNoAnimation, O::View},
    {4125, "&Copy File...", "F3", {K(Qt::Key_F3)}, "Copy the current file", "Copy File", R::PixelsNotPastedNotVideo, O::Frame},
    {4126, "&Move File...", "F4", {K(Qt::Key_F4)}, "Move the current file", "Move File", R::PixelsNotPastedNotVideo, O::Frame},
    {4128, "Floyd-Steinberg", "", None, "", nullptr, R::PixelsNoAnimation, O::View},
    {4129, "Ordered-Dithering", "", None, "", nullptr, R::PixelsNoAnimation, O::View},
    {4130, "Burkes", "", None, "", nullptr, R::PixelsNoAnimation, O::View},
    {4131, "Stucki", "", None, "", nullptr, R::PixelsNoAnimation, O::View},
    {4132, "Threshold", "", None, "", nullptr, R::PixelsNoAnimation, O::View},
    {4133, "Left Right Swap", "", None, "Swaps left and right panels (for 3D images)", nullptr, R::PixelsNoAnimation, O::View},
    {4134, "Trim Borders", "Shift+T", {Shift(Qt::Key_T)}, "Trim object selection by removing any border padding", nullptr, R::FileShown, O::View},
    {4135, "Clear Recent Files", "", None, "", nullptr, R::Always, O::Frame},
    {4136, "Remove Transparency", "", None, "Remove the transparency information from the image", nullptr, R::PixelsNoAnimation, O::View},
    {4140, "Set To Background", "", None, "Set the transparency using the corner colour as the background", nullptr, R::PixelsNoAnimation, O::View},
    {4141, "Fill From Background", "", None, "Set the transparency filling inwards from the border colour", nullptr, R::PixelsNoAnimation, O::View},
    {4142, "Rounded &Corners", "", None, "Apply rounded corners to the image", nullptr, R::PixelsNoAnimation, O::View},
    {4146, "View Transparency Only", "", None, "View the transparency layer as a grayscale image", nullptr, R::PixelsNoAnimation, O::View},
    {4147, "Paste with Transparency", "", None, "Inserts the clipboard contents keeping any transparency information", "Paste with Transparency", R::ClipboardBitmap, O::View},
    {4149, "Copy Frame", "Ctrl+K", {Ctrl(Qt::Key_K)}, "Copy the current resized image frame to the Clipboard", "Copy Frame", R::Pixels, O::View},
    {4150, "Batch Conversions...", "Ctrl+B", {Ctrl(Qt::Key_B)}, "Preform batch image conversions", "Batch Convert", R::Always, O::Frame},
    {4151, "&Ellipse", "E", {K(Qt::Key_E)}, "", nullptr, R::Selection, O::View},
    {4152, "&Rectangle", "", None, "", nullptr, R::Selection, O::View},
    {4153, "Fit to Width", "Ctrl+W", {Ctrl(Qt::Key_W)}, "", nullptr, R::FileShown, O::Frame},
    {4154, "Fit to Height", "Ctrl+H", {Ctrl(Qt::Key_H)}, "", nullptr, R::FileShown, O::Frame},
    {4155, "Fit to Image", "Ctrl+I", {Ctrl(Qt::Key_I)}, "", nullptr, R::FileShown, O::View},
    {4156, "Bookmark File", "", None, "", nullptr, R::FileNotPastedNotVideo, O::Frame},
    {4157, "Open Last Bookmark", "", None, "", nullptr, R::Bookmark, O::Frame},
    {4158, "Clear Bookmark", "", None, "", nullptr, R::Bookmark, O::Frame},
    {4159, "Google Maps...", "Ctrl+G", {Ctrl(Qt::Key_G)}, "Opens the GPS location in Google Maps", "Google Maps", R::ExifPosition, O::Frame},
    {4160, "Random", "M", {K(Qt::Key_M)}, "Show a random image from the image list", "Random Image", R::FileShown, O::Frame},
    {4161, "Previous Random", "Ctrl+M", {Ctrl(Qt::Key_M)}, "Show the previous random image from the image list", "Random Previous Image", R::FileShown, O::Frame},
    {4170, "&Box", "B", {K(Qt::Key_B)}, "", nullptr, R::Selection, O::View},
    {4171, "Above", "", None, "", nullptr, R::PixelsNoAnimation, O::View},
    {4172, "Right", "", None, "", nullptr, R::PixelsNoAnimation, O::View},
    {4173, "Left", "", None, "", nullptr, R::PixelsNoAnimation, O::View},
    {4174, "Below", "", None, "", nullptr, R::PixelsNoAnimation, O::View},
    {4175, "Black and White", "", None, "Produces a black and white version of the image", "Black and White Image", R::PixelsNoAnimation, O::View},
    {4176, "Load From Image", "", None, "Inserts the transparency layer from another image", "Load Transparent", R::PixelsNoAnimation, O::View},
    {4177, "Add Borders...", "", None, "Add borders around the image", "Add Borders", R::PixelsNoAnimation, O::View},
    {4178, "Show Selected Colour", "Shift+P", {Shift(Qt::Key_P)}, "Show the colour values of the selection region corner", "Select Colour", R::Selection, O::View},
    {4179, "Perform O&CR...", "Ctrl+D", {Ctrl(Qt::Key_D)}, "OCR any text in the image", "Perform OCR", R::PixelsNoAnimation, O::View},
    {4180, "15:10", "", None, "Changes the selection aspect ratio to 15:10", nullptr, R::Selection, O::View},
    {4181, "10:8", "", None, "Changes the selection aspect ratio to 10:8", nullptr, R::Selection, O::View},
    {4182, "&Grayscale", "", None, "JPEG grayscale transformation", "Grayscale", R::JpegName, O::Frame},
    {4183, "Restart Animation", "0", {K(Qt::Key_0)}, "", nullptr, R::PixelsWithAnimation, O::View},
    {5000, nullptr, "", None, "", nullptr, R::Always, O::Nobody},
    {57601, "&Open...", "Ctrl+O", {Ctrl(Qt::Key_O)}, "Open an existing document", "Open", R::Always, O::Frame},
    {57604, "&Save as...", "S", {K(Qt::Key_S)}, "Save the active document with a new name", "Save As", R::PixelsNotVideo, O::View},
    {57616, "Recent File", "", None, "Open this document", nullptr, R::Always, O::Frame},
    {57634, "&Copy", "Ctrl+C", {Ctrl(Qt::Key_C), Ctrl(Qt::Key_Insert)}, "Copy the selection and put it on the Clipboard", "Copy", R::Pixels, O::View},
    {57635, "Cu&t", "Ctrl+X", {Shift(Qt::Key_Delete), Ctrl(Qt::Key_X)}, "Cut the selection and put it on the Clipboard", "Cut", R::NoHandler, O::Nobody},
    {57637, "&Paste", "Ctrl+V", {Ctrl(Qt::Key_V), Shift(Qt::Key_Insert)}, "Inserts the clipboard contents", "Paste", R::ClipboardBitmap, O::View},
    {57642, "Select &All", "Ctrl+A", {Ctrl(Qt::Key_A)}, "Selects the entire image", nullptr, R::FileShown, O::View},
    {57643, "&Undo", "Ctrl+Z", {Ctrl(Qt::Key_U), Ctrl(Qt::Key_Z)}, "Undo the last action", "Undo", R::UndoSnapshot, O::View},
    {57664, "&About...", "A", {K(Qt::Key_F1), K(Qt::Key_A)}, "Display program information, version number and copyright", "About", R::Always, O::Frame},
    {59392, "&Toolbar", "", None, "Show or hide the toolbar", "Toggle ToolBar", R::CheckedWhileToolbar, O::Frame},
    {59393, "&Status Bar", "", None, "Show or hide the status bar", "Toggle StatusBar", R::CheckedWhileStatusBar, O::Frame},
};

// The >= rejects a repeated id as well as one out of order, so a single pass proves both.
// FindCommand's binary search depends on this order. If a row 4018 were put after 4019, 4019 >=
// 4018 would hold and the build would stop.
constexpr bool IdsAscendingAndUnique() {
    // Starts at 1 because each step looks back at row i - 1.
    for (std::size_t i = 1; i < std::size(kCommands); ++i)
        if (kCommands[i - 1].id >= kCommands[i].id) return false;
    return true;
}
static_assert(IdsAscendingAndUnique(), "command ids must be unique and in ascending order");

// A key bound to two commands would make Qt refuse both.
constexpr bool KeysUnique() {
    // Compares whole chords and ignores rules and owners, so two commands cannot share a key even
    // if they are never enabled together. Different modifiers make a different chord: U for 4103
    // and Ctrl+U for 57643 can stand side by side.
    for (std::size_t a = 0; a < std::size(kCommands); ++a)
        for (const KeyChord& key : kCommands[a].keys) {
            // An unset slot takes no part. Rows without keys, such as 4106 and 4107, hold equal
            // empty slots, and those must not count as a clash.
            if (!key.IsSet()) continue;
            // Starting at a, not a + 1, takes in the row itself, so a chord listed twice for one
            // command is caught too. Rows before a need no second look: those pairs were compared
            // when the earlier row was the outer one.
            for (std::size_t b = a; b < std::size(kCommands); ++b)
                for (const KeyChord& other : kCommands[b].keys) {
                    // Compares addresses, not values. It skips just the slot being tested, while
                    // an equal chord in another slot of the same row still reaches the comparison
                    // below.
                    if (&key == &other) continue;
                    if (other.IsSet() && key == other) return false;
                }
        }
    return true;
}
static_assert(KeysUnique(), "a key may belong to only one command");

// On X11 a key of the number pad reaches the shortcuts without the keypad modifier (Qt's xcb
// keyboard leaves it out of the keys it matches), so a binding that asks for it never fires: the
// pad's "+" is bound as a plain "+", like the pad's "-" and Enter.
constexpr bool NoKeypadBindings() {
    // Tests the keypad bit by itself, so a chord is refused even when that bit is combined with
    // Ctrl or Shift. Unset slots carry no such bit and need no test of their own.
    for (const CommandInfo& command : kCommands)
        for (const KeyChord& key : command.keys)
            if (key.modifiers & Qt::KeypadModifier) return false;
    return true;
}
static_assert(NoKeypadBindings(), "a key bound with the keypad modifier never arrives from X11");

// A menu shows after the tab only a key that runs that item: a label naming another row's key, or a
// key nothing is bound to, would send the user to the wrong command.
constexpr bool LabelsNameOwnKeys() {
    // The check runs one way: a label must match a key of its row, but a key may go without a
    // label. 4040 shows Esc while Q runs it too, and 4010 binds Home under an empty label, which
    // passes as well.
    for (const CommandInfo& command : kCommands)
        if (!LabelNamesOwnKey(command)) return false;
    return true;
}
static_assert(LabelsNameOwnKeys(), "a menu label must name one of its own command's keys");

// Every id used by name in code is a row of the table. (RecentLast is the end of the recent-file
// range, which has one row for the whole range.)
constexpr bool NamedIdsInTable() {
    // Covers just the ids listed in cmd::kNamed, so a new named id has to be added to that list
    // before this check can notice that its row is missing.
    for (int id : cmd::kNamed) {
        // The later ids of the recent-file range have no rows of their own, so FindCommand returns
        // null for them. Code that receives one has to recognise the range itself.
        if (id == cmd::RecentLast) continue;
        bool found = false;
        // Once a row has matched, found stays true through the rest of the loop.
        for (const CommandInfo& command : kCommands) found = found || command.id == id;
        if (!found) return false;
    }
    return true;
}
static_assert(NamedIdsInTable(), "a named command id is missing from the table");

// clang-format off
constexpr JoystickChoice kJoystickChoices[] = {
    {0,    "Default",                             nullptr},
    {4001, "View Next Image",                     "View Next"},
    {4002, "View Previous Image",                 "View Previous"},
    {4003, "View Next Image (right-aligned)",     "View Next (right)"},
    {4004, "View Previous Image (right-aligned)", "View Prev (right)"},
    {4160, "View Random",                         "View Random"},
    {4161, "View Previous Random",                "View Prev Random"},
    {4022, "Toggle Fullscreen",                   "Toggle Fullscreen"},
    {4031, "Zoom In",                             "Zoom In"},
    {4032, "Zoom Out",                            "Zoom Out"},
    {4040, "Escape out of the current view",      "Escape out"},
    {4050, "Jpeg Rotate 90",                      "Jpeg Rotate 90"},
    {4051, "Jpeg Rotate 180",                     "Jpeg Rotate 180"},
    {4052, "Jpeg Rotate 270",                     "Jpeg Rotate 270"},
    {4053, "Jpeg Rotate 360",                     "Jpeg Rotate 360"},
    {4055, "Jpeg Rotate Auto",                    "Jpeg Rotate Auto"},
    // The lossless JPEG flips, not the flips of the image in memory.
    {4057, "Vertical Flip",                       "Jpeg Vertical Flip"},
    {4058, "Horizontal Flip",                     "Jpeg Horizontal Flip"},
    {5000, "Nothing",                             "Nothing"},
    {4033, "Lock Zoom",                           "Lock Zoom"},
};

// A classic joystick's button n is bit n - 1 of its button word; a gamepad has no buttons 11 to 16.
constexpr JoystickButton kJoystickButtons[kJoystickButtonCount] = {
    {4002, 0x0001, pad::A,             "A"},
    {4028, 0x0002, pad::B,             "B"},
    {4031, 0x0004, pad::X,             "X"},
    {4032, 0x0008, pad::Y,             "Y"},
    {4004, 0x0010, pad::LeftShoulder,  "LShoulder"},
    {4003, 0x0020, pad::RightShoulder, "RShoulder"},
    {4004, 0x0040, pad::Back,          "Back"},
    {4003, 0x0080, pad::Start,         "Start"},
    {4040, 0x0100, pad::LeftThumb,     "LThumb"},
    {4022, 0x0200, pad::RightThumb,    "RThumb"},
    {0,    0x0400, 0,                  nullptr},
    {0,    0x0800, 0,                  nullptr},
    {0,    0x1000, 0,                  nullptr},
    {0,    0x2000, 0,                  nullptr},
    {0,    0x4000, 0,                  nullptr},
    {0,    0x8000, 0,                  nullptr},
};
// clang-format on

constexpr bool IsCommand(int id) {
    // A plain scan that works inside the static_asserts and does not rely on the order of the
    // rows. It gives false for 0, which the button and toolbar tables use for "no command", so
    // their checks test for 0 first.
    for (const CommandInfo& command : kCommands)
        if (command.id == id) return true;
    return false;
}

// Every joystick choice and built-in command is a command of the table, each choice once.
constexpr bool JoystickTablesKnown() {
    for (std::size_t i = 0; i < std::size(kJoystickChoices); ++i) {
        // Entry 0 is exempt because its id 0 is not a command. A second 0 further down would still
        // fail here, since IsCommand(0) is false.
        if (i > 0 && !IsCommand(kJoystickChoices[i].id)) return false;
        // Each choice is compared with the ones after it, which tests every pair once. If an id
        // appeared twice, FindJoystickChoice could reach just the first of the two entries.
        for (std::size_t j = i + 1; j < std::size(kJoystickChoices); ++j)
            if (kJoystickChoices[i].id == kJoystickChoices[j].id) return false;
    }
    // Buttons may share a command, as LShoulder and Back share 4004, so repeats are not tested
    // here. A built-in command need not be a choice either: 4028 on button B is a row of kCommands
    // but is not in kJoystickChoices, so FindJoystickChoice(4028) returns null.
    for (const JoystickButton& button : kJoystickButtons)
        if (button.builtInCommand != 0 && !IsCommand(button.builtInCommand)) return false;
    // The default has to stay first. FindJoystickChoice refuses id 0, so this entry is reached by
    // its place in the list and not by a lookup.
    return kJoystickChoices[0].id == 0;
}
static_assert(JoystickTablesKnown(), "joystick choices and built-in commands must be commands of the table");

using MK = MenuItemKind;
// Builds an entry that stores just the id. Caption, keys and rule stay in the command's row, so a
// changed caption needs no change in the menus. The two null pointers are the text and the item
// list, which submenu entries fill in.
constexpr MenuItem C(int id) { return {MK::Command, id, nullptr, nullptr}; }
constexpr MenuItem kSep{MK::Separator, 0, nullptr, nullptr};
// Ends every item list. A menu holds a bare pointer to its first item and no length, so this entry
// is what stops a walk. Without it MenuItemsKnown would read past the array, which is not allowed
// in a constant expression, and the build would fail.
constexpr MenuItem kEnd{MK::End, 0, nullptr, nullptr};
// One entry stands for the whole recent-file range and carries the range's first id. Its own kind
// keeps it out of the tests that MenuItemsKnown makes on commands.
constexpr MenuItem kRecent{MK::RecentFiles, cmd::RecentFirst, nullptr, nullptr};

// A menu may mix owners: 4125 belongs to the Frame and 4122 to the View. The owner comes from the
// command's row and cannot be told from the menu the item sits in.
constexpr MenuItem kFile[] = {C(57601), C(4070), C(4094), kSep, C(4073), C(4125), C(4126), C(4041), kSep,
                              C(4097), C(57604), C(4072), C(4122), C(4179), C(4150), C(4159), kSep,
                              C(4156), C(4157), C(4158), kSep, C(4118), kSep, kRecent, C(4135), kSep,
                              C(4040), kEnd};
// The order of a list is independent of the ids, which have to ascend in kCommands alone: here
// 4181 comes before 4180, and 4180 before 4114.
constexpr MenuItem kEdit[] = {C(57643), kSep, C(4112), C(4113), C(4181), C(4180), C(4114), C(4134),
                              C(4117), C(4178), kSep, C(57642), C(57635), C(57634), C(4149), C(4123),
                              C(57637), C(4147), kSep, C(4104), kEnd};
// 4028 also shows the next image, but its row has no caption, so it cannot be listed beside 4001:
// MenuItemsKnown would refuse it.
constexpr MenuItem kView[] = {C(59392), C(59393), C(4035), C(4092), kSep, C(4034), kSep, C(4031),
                              C(4032), C(4033), C(4030), C(4021), C(4153), C(4154), C(4155), C(4022),
                              kSep, C(4000), C(4009), C(4001), C(4002), C(4003), C(4004), C(4160),
                              C(4161), kSep, C(4027), C(4183), kEnd};
// This list and the next two are defined ahead of kImage because its submenu entries store
// pointers to them. Each needs its own kEnd, as a walk over a submenu stops there and not at the
// end of the outer menu.
constexpr MenuItem kTransparency[] = {C(4119), C(4146), C(4136), kSep, C(4140), C(4141), C(4176), kEnd};
constexpr MenuItem kDither[] = {C(4128), C(4129), C(4130), C(4131), C(4132), kEnd};
constexpr MenuItem kJoin[] = {C(4171), C(4172), C(4173), C(4174), kEnd};
// A submenu entry carries its text itself and has id 0, since it is not a command and has no row
// to take a caption from.
constexpr MenuItem kImage[] = {C(4099), C(4100), C(4103), kSep, C(4101), C(4102), C(4133), kSep,
                               C(4177), C(4116), kSep,
                               {MK::SubMenu, 0, "Transparency", kTransparency}, kSep, C(4124),
                               C(4120), C(4121), C(4175), {MK::SubMenu, 0, "Dither...", kDither},
                               {MK::SubMenu, 0, "Join...", kJoin}, kSep, C(4106), C(4115), C(4107),
                               C(4108), C(4109), kEnd};
constexpr MenuItem kDraw[] = {C(4142), C(4151), C(4152), C(4170), kEnd};
// Captions do not tell commands apart: 4182 here and 4121 in the Image menu both read
// "&Grayscale". 4182 follows JpegName and belongs to the Frame, 4121 follows PixelsNoAnimation and
// belongs to the View, so swapping the ids would change which command runs and when it is enabled.
constexpr MenuItem kJpeg[] = {C(4050), C(4051), C(4052), C(4053), C(4055), kSep, C(4057), C(4058),
                              kSep, C(4182), kSep, C(4105), kEnd};
// Follows the two runs of external rows in kCommands, 4061 to 4069 and 4080 to 4089, with the
// separator where the ids jump.
constexpr MenuItem kExternal[] = {C(4061), C(4062), C(4063), C(4064), C(4065), C(4066), C(4067),
                                  C(4068), C(4069), kSep, C(4080), C(4081), C(4082), C(4083),
                                  C(4084), C(4085), C(4086), C(4087), C(4088), C(4089), kEnd};
constexpr MenuItem kOptions[] = {C(4090), kEnd};
constexpr MenuItem kHelp[] = {C(57664), kEnd};

// MenuBarKnown starts from this array and reaches submenus through their entries, so a list that
// is not linked from here is not checked either.
constexpr MenuInfo kMenuBar[] = {
    {"&File", kFile},   {"&Edit", kEdit},         {"&View", kView},
    {"&Image", kImage}, {"&Draw", kDraw},         {"&Jpeg Transform", kJpeg},
    {"E&xternal", kExternal}, {"&Options", kOptions}, {"&Help", kHelp},
};

// Does the same scan as IsCommand but hands back the row, because MenuItemsKnown also has to look
// at the caption. Null means that no row has the id.
constexpr const CommandInfo* FindIn(int id) {
    for (const CommandInfo& command : kCommands)
        if (command.id == id) return &command;
    return nullptr;
}

// Every menu item names a command of the table that has a caption.
constexpr bool MenuItemsKnown(const MenuItem* items) {
    // Walks to the End entry and calls itself for each submenu. Separators and the recent-files
    // entry meet neither test and pass. C(4018) would fail because no row has that id, and C(4010)
    // because its row has a null caption.
    for (; items->kind != MK::End; ++items) {
        if (items->kind == MK::Command) {
            const CommandInfo* command = FindIn(items->id);
            // The null test has to come first, so that the caption is not read through a missing
            // row.
            if (!command || !command->caption) return false;
        }
        if (items->kind == MK::SubMenu && !MenuItemsKnown(items->items)) return false;
    }
    return true;
}
constexpr bool MenuBarKnown() {
    for (const MenuInfo& menu : kMenuBar)
        if (!MenuItemsKnown(menu.items)) return false;
    return true;
}
static_assert(MenuBarKnown(), "every menu item must be a command of the table with a caption");

// "mark-location" is not among the freedesktop standard names, but the common themes have it.
constexpr ToolbarButton kToolbar[] = {
    {57601, "document-open"}, {0, nullptr},      {57635, "edit-cut"}, {57634, "edit-copy"},
    {57637, "edit-paste"},    {0, nullptr},      {4000, "go-first"},  {4002, "go-previous"},
    {4028, "go-next"},        {4009, "go-last"}, {4159, "mark-location"}, {0, nullptr},
    {57664, "help-about"},
};

// Id 0 marks an entry without a command, which needs no icon. Unlike a menu item, a button may
// refer to a row without a caption: 4028 has none and is on the toolbar, so code that builds the
// buttons cannot count on a caption being there.
constexpr bool ToolbarKnown() {
    for (const ToolbarButton& button : kToolbar)
        if (button.id != 0 && (!IsCommand(button.id) || !button.icon)) return false;
    return true;
}
static_assert(ToolbarKnown(), "every toolbar button must be a command of the table with an icon name");

// The ids skip 59142, so a pane's position cannot be worked out from its id: 59143 is at index 2,
// not 3.
constexpr StatusPaneInfo kPanes[] = {
    {59140, "10240/10240"},
    {59141, "1234567890123456789012345678901234567890"},
    {59143, "10240 x 10240"},
    {59144, "Z:100% "},
    {59145, "(xxx.xx M)"},
};

}  // namespace

// The span looks into an array that lives as long as the program, so it and pointers to its rows
// stay valid. The rows come in ascending id order.
std::span<const CommandInfo> AllCommands() { return kCommands; }

// Returns a pointer into kCommands, which the caller must not free, or null for an id without a
// row.
const CommandInfo* FindCommand(int id) {
    // Finds the first row whose id is not below the wanted one. That may be a neighbour: for 4018
    // the search stops at row 4019.
    const auto it = std::lower_bound(std::begin(kCommands), std::end(kCommands), id,
                                     [](const CommandInfo& c, int value) { return c.id < value; });
    // The end test has to come first, because an id above 59393 leaves the iterator past the last
    // row, where nothing may be read. The id test then turns a neighbour into null.
    return (it != std::end(kCommands) && it->id == id) ? &*it : nullptr;
}

// Turns the id of an external command into a zero-based index that follows the numbers in the
// captions: 4063 (External 3) gives 2, 4080 (External 10) gives 9 and 4089 (External 19) gives 18.
// There are two ranges because other commands, such as 4070 and 4073, have ids between them.
int ExternalIndexOf(int id) {
    if (id >= cmd::ExternalFirst && id <= cmd::ExternalNinth) return id - cmd::ExternalFirst;
    // The first range takes the indexes 0 to 8, so the second goes on at 9. If the first range
    // changes length, this 9 has to change with it.
    if (id >= cmd::ExternalTenth && id <= cmd::ExternalLast) return id - cmd::ExternalTenth + 9;
    // An id outside both ranges gives -1, so a caller has to test the sign before using the result
    // as an index.
    return -1;
}

// Works out the state from the row and the context alone and remembers nothing, so it has to be
// called again when the context changes. ExternalCommandSet is the one rule that also looks at the
// id; under the others, all commands with the same rule get the same state.
CommandState EvaluateCommand(const CommandInfo& command, const CommandContext& c) {
    // Each case assigns just the fields it decides. The others keep the values a new CommandState
    // starts with, so a plain rule does not touch checkable or checked.
    CommandState state;
    const bool pixels = c.viewHasPixels;
    // Without a default case, a compiler that warns about unhandled enumerators can point to a
    // newly added rule. Until it has a case, such a rule leaves the state as it was created.
    switch (command.rule) {
    case R::Always: state.enabled = true; break;
    case R::FileShown: state.enabled = c.fileShown; break;
    case R::FileShownCheckedWhileLockZoom:
        // The tick below follows lockZoom even when no file is shown, so the item can be disabled
        // and checked at the same time.
        state.enabled = c.fileShown;
        state.checkable = true;
        state.checked = c.lockZoom;
        break;
    // Used by 4001 alone: a bookmark is enough to enable it while no file is shown.
    case R::FileShownOrBookmark: state.enabled = c.fileShown || c.bookmark; break;
    case R::Bookmark: state.enabled = c.bookmark; break;
    // A shown file and pixels in the view are separate facts. Delete and rename (4041, 4073) ask
    // for the file here, while copy and move (4125, 4126) ask for pixels through
    // PixelsNotPastedNotVideo, so the two pairs can differ when one fact holds without the other.
    case R::FileNotPastedNotVideo: state.enabled = c.fileShown && !c.pastedImage && !c.video; break;
    case R::PixelsNotVideo: state.enabled = pixels && !c.video; break;
    case R::PixelsNotPastedNotVideo: state.enabled = pixels && !c.pastedImage && !c.video; break;
    case R::Pixels: state.enabled = pixels; break;
    case R::FileNotPasted: state.enabled = c.fileShown && !c.pastedImage; break;
    // This rule and the next are opposites as long as there are pixels: an animation disables
    // edits such as 4099 and enables 4027 and 4183. A paused animation is still present, so
    // pausing does not bring the edits back. Without pixels both rules give false.
    case R::PixelsNoAnimation: state.enabled = pixels && !c.animationPresent; break;
    case R::PixelsWithAnimation: state.enabled = pixels && c.animationPresent; break;
    case R::Selection: state.enabled = c.selection; break;
    case R::ClipboardBitmap: state.enabled = c.clipboardBitmap; break;
    case R::UndoSnapshot:
        // A playing animation blocks undo, a paused one does not. With a snapshot, playing gives
        // true && !(true && true), which is false, and paused gives true && !(true && false),
        // which is true. Without an animation the snapshot alone decides.
        state.enabled = c.undoSnapshot && !(c.animationPresent && !c.animationPaused);
        break;
    case R::ExifPosition: state.enabled = c.exifPosition; break;
    // Looks at jpegName alone and not at fileShown, so the code that fills the context has to keep
    // the flag false when there is no such file.
    case R::JpegName: state.enabled = c.jpegName; break;
    case R::JpegNameAndSelection: state.enabled = c.jpegName && c.selection; break;
    case R::CheckedWhileJoystick:
        // An on/off setting does not depend on a file or on pixels, so it is enabled in every
        // context, and just the tick follows the context. The gestures, toolbar and status bar
        // rules below work the same way.
        state.enabled = state.checkable = true;
        state.checked = c.joystick;
        break;
    case R::CheckedWhileGestures:
        state.enabled = state.checkable = true;
        state.checked = c.gestures;
        break;
    case R::ExternalCommandSet: {
        const int index = ExternalIndexOf(command.id);
        // The sign test guards the array access: -1 cast to std::size_t would become a huge index.
        // A row that has this rule but an id outside the external ranges therefore comes out
        // disabled.
        state.enabled = index >= 0 && c.externalSet[static_cast<std::size_t>(index)];
        break;
    }
    case R::CheckedWhileToolbar:
        state.enabled = state.checkable = true;
        state.checked = c.toolbarVisible;
        break;
    case R::CheckedWhileStatusBar:
        state.enabled = state.checkable = true;
        state.checked = c.statusBarVisible;
        break;
    // Assigns nothing, so Cut (57635) keeps the state of a new CommandState whatever the context
    // says, although it has keys and a place in the Edit menu and on the toolbar.
    case R::NoHandler: break;
    }
    return state;
}

// The default comes first, with id 0 and a null last text, so a caller that uses that text has to
// allow for null.
std::span<const JoystickChoice> JoystickChoices() { return kJoystickChoices; }

const JoystickChoice* FindJoystickChoice(int id) {
    // The list does hold an entry with id 0, so without this line the search would return the
    // default as if a command had been chosen. Null covers both 0 and an id that is not offered as
    // a choice.
    if (id == 0) return nullptr;
    // Searches in sequence because the choices are not in id order (4160 comes before 4022), so a
    // binary search like FindCommand's would miss entries.
    for (const JoystickChoice& choice : kJoystickChoices)
        if (choice.id == id) return &choice;
    return nullptr;
}

// The length is part of the span's type, so the array must have exactly kJoystickButtonCount
// entries to compile. Button n is entry n - 1, and buttons without a command keep their rows so
// that this holds.
std::span<const JoystickButton, kJoystickButtonCount> JoystickButtons() { return kJoystickButtons; }

// The span gives the number of top-level menus, but the items of each menu still have no length: a
// caller walks them up to the End entry, as MenuItemsKnown does.
std::span<const MenuInfo> MenuBar() { return kMenuBar; }
std::span<const ToolbarButton> ToolbarCommands() { return kToolbar; }
std::span<const StatusPaneInfo> StatusPanes() { return kPanes; }

}  // namespace brivel
