/*
 * Describes the viewer's commands in constant tables and answers lookups on them. Each row of
 * kCommands joins an id to its caption, keys, texts, enable rule and owner; the menu, toolbar and
 * joystick tables refer to those rows by id. The static_asserts walk the tables while compiling,
 * so a broken reference, a doubled key or a row out of order stops the build. At run time
 * FindCommand searches the sorted rows, and EvaluateCommand turns a row's rule and the caller's
 * CommandContext into a CommandState. Nothing here runs a command or keeps changing state.
 */
#include "CommandTable.h"

#include "KeyLabel.h"

#include <algorithm>
#include <ostream>

namespace brivel {
namespace {

using R = EnableRule;
using O = CommandOwner;
using Keys = std::array<KeyChord, kMaxKeysPerCommand>;

// Held as plain integers, so that combining two with | stays an integer instead of becoming a Qt
// flags object, and the result can go straight into a KeyChord.
constexpr std::uint32_t kCtrl = Qt::ControlModifier;
constexpr std::uint32_t kShift = Qt::ShiftModifier;
constexpr std::uint32_t kAlt = Qt::AltModifier;

// These helpers spell out a chord as modifiers first, then the key. K is the bare key, so
// K(Qt::Key_L) and Shift(Qt::Key_L) are two different chords and may belong to different commands.
constexpr KeyChord K(int key) { return {0, key}; }
constexpr KeyChord Ctrl(int key) { return {kCtrl, key}; }
constexpr KeyChord Shift(int key) { return {kShift, key}; }
constexpr KeyChord Alt(int key) { return {kAlt, key}; }
// Both modifier bits are set in one value: the chord is pressed with Ctrl and Shift together and
// differs from Ctrl alone on the same key.
constexpr KeyChord CtrlShift(int key) { return {kCtrl | kShift, key}; }
// A row without keys. Slots that a row leaves out are zero-filled in the same way, so a row with
// one key still has a full array; code that walks the keys must skip the slots for which IsSet is
// false.
constexpr Keys None{};

// Enter is both the main Return key and the keypad's Enter, as the one virtual key was.
constexpr CommandInfo kCommands[] = {
    {Cmd::First, "First File", "Ctrl+Home", {Ctrl(Qt::Key_Home)}, "Goto the first image file", "First File In List", R::FileShown, O::Frame},
    {Cmd::NextOrFrame, "Next File or Frame", "Space", {K(Qt::Key_Space)}, "Show next image or frame", "Next Image", R::FileShownOrBookmark, O::Frame},
    {Cmd::Previous, "Previous File", "Bkspace", {K(Qt::Key_Backspace)}, "Show previous image", "Prev Image", R::FileShown, O::Frame},
    {Cmd::PaddleNext, "Paddle Next", ".", {K(Qt::Key_Period)}, "Show next image (right-aligned)", "Next Image", R::FileShown, O::Frame},
    {Cmd::PaddlePrevious, "Paddle Previous", ",", {K(Qt::Key_Comma)}, "Show previous image (right-aligned)", "Prev Image", R::FileShown, O::Frame},
    {Cmd::Last, "Last File", "Ctrl+End", {Ctrl(Qt::Key_End)}, "Goto the last image file", "Last File In List", R::FileShown, O::Frame},
    {Cmd::ScrollHome, nullptr, "", {K(Qt::Key_Home)}, "", nullptr, R::Always, O::View},
    {Cmd::ScrollDown, nullptr, "", {K(Qt::Key_Down)}, "", nullptr, R::Always, O::View},
    {Cmd::ScrollUp, nullptr, "", {K(Qt::Key_Up)}, "", nullptr, R::Always, O::View},
    {Cmd::ScrollLeft, nullptr, "", {K(Qt::Key_Left)}, "", nullptr, R::Always, O::View},
    {Cmd::ScrollRight, nullptr, "", {K(Qt::Key_Right)}, "", nullptr, R::Always, O::View},
    {Cmd::PageDown, nullptr, "", {K(Qt::Key_PageDown)}, "", nullptr, R::Always, O::View},
    {Cmd::PageUp, nullptr, "", {K(Qt::Key_PageUp)}, "", nullptr, R::Always, O::View},
    {Cmd::ScrollTopRight, nullptr, "", {Ctrl(Qt::Key_PageUp)}, "", nullptr, R::Always, O::View},
    {Cmd::ScrollBottomLeft, nullptr, "", {K(Qt::Key_End)}, "", nullptr, R::Always, O::View},
    {Cmd::Reinstall, nullptr, "", None, "", nullptr, R::Always, O::View},
    {Cmd::FitScreen, "Fit to Screen", "Ctrl+T", {Ctrl(Qt::Key_T)}, "Zoom the image to fit to the screen size", nullptr, R::FileShown, O::Frame},
    {Cmd::Fullscreen, "Fullscreen", "Enter", {K(Qt::Key_Return), K(Qt::Key_Enter), Alt(Qt::Key_Return)}, "Enter fullscreen mode", nullptr, R::FileShown, O::Frame},
    {Cmd::Reload, nullptr, "", None, "", nullptr, R::Always, O::View},
    {Cmd::NextFrame, nullptr, "", None, "", nullptr, R::Always, O::View},
    {Cmd::PauseAnimation, "Pause Animation", "Pause/Break", {K(Qt::Key_Pause)}, "", nullptr, R::PixelsWithAnimation, O::View},
    {Cmd::NextImage, nullptr, "", None, "Show next image", "Next Image", R::FileShown, O::Frame},
    {Cmd::OriginalSize, "Original Size", "Ctrl+0", {Ctrl(Qt::Key_0)}, "Reset the zoom level to 100%", nullptr, R::FileShown, O::Frame},
    {Cmd::ZoomIn, "Zoom In", "+", {K(Qt::Key_Equal), K(Qt::Key_Plus)}, "Zoom in", nullptr, R::FileShown, O::View},
    {Cmd::ZoomOut, "Zoom Out", "-", {K(Qt::Key_Minus)}, "Zoom out", nullptr, R::FileShown, O::View},
    {Cmd::LockZoom, "Lock Zoom ", "Ctrl+L", {Shift(Qt::Key_L), Ctrl(Qt::Key_L)}, "Lock the current zoom ratio", nullptr, R::FileShownCheckedWhileLockZoom, O::View},
    {Cmd::Information, "&Information", "I", {K(Qt::Key_I)}, "Displays image information inline in the image", nullptr, R::FileShown, O::View},
    {Cmd::UseJoystick, "Use &Joystick", "", None, "Enable or disable joystick navigation", "Use Joystick", R::CheckedWhileJoystick, O::Frame},
    {Cmd::ZoomInTwice, nullptr, "", None, "", nullptr, R::Always, O::View},
    {Cmd::ZoomOutTwice, nullptr, "", None, "", nullptr, R::Always, O::View},
    {Cmd::ClearSelection, nullptr, "", None, "", nullptr, R::Always, O::View},
    {Cmd::Exit, "E&xit", "Esc", {K(Qt::Key_Escape), K(Qt::Key_Q)}, "Exit the current viewing mode", "Exit mode", R::Always, O::Frame},
    {Cmd::DeleteFile, "&Delete File...", "Del", {K(Qt::Key_D), K(Qt::Key_Delete)}, "Delete the current file", "Delete File", R::FileNotPastedNotVideo, O::Frame},
    {Cmd::JpegRotate90, "&Rotate 90°", "F9", {K(Qt::Key_F9)}, "Lossless JPEG rotate an image 90 degrees clockwise", "Rotate 90", R::JpegName, O::Frame},
    {Cmd::JpegRotate180, "R&otate 180°", "F8", {K(Qt::Key_F8)}, "Lossless JPEG rotate an image 180 degrees clockwise", "Rotate 180", R::JpegName, O::Frame},
    {Cmd::JpegRotate270, "Ro&tate 270°", "F7", {K(Qt::Key_F7)}, "Lossless JPEG rotate an image 270 degrees clockwise", "Rotate 270", R::JpegName, O::Frame},
    {Cmd::JpegRotate360, "Rotat&e 360°  (strip EXIF)", "F6", {K(Qt::Key_F6)}, "Lossless JPEG rotate an image 360 degrees and strips EXIF information", "Rotate 360", R::JpegName, O::Frame},
    {Cmd::JpegRotateAuto, "Rotate &Automatic", "F10", {K(Qt::Key_F10)}, "Automatic lossless JPEG rotation using EXIF data", "Rotate Automatic", R::JpegName, O::Frame},
    {Cmd::JpegFlipVertical, "Flip &Vertical", "", None, "Lossless JPEG vertical flip", "Flip Vertical", R::JpegName, O::Frame},
    {Cmd::JpegFlipHorizontal, "Flip &Horizontal", "", None, "Lossless JPEG horizontal flip", "Flip Horizontal", R::JpegName, O::Frame},
    {Cmd::External1, "External 1", "Ctrl 1", {Ctrl(Qt::Key_1)}, "External Application 1", "External Application", R::ExternalCommandSet, O::Frame},
    {Cmd::External2, "External 2", "Ctrl 2", {Ctrl(Qt::Key_2)}, "External Application 2", "External Application", R::ExternalCommandSet, O::Frame},
    {Cmd::External3, "External 3", "Ctrl 3", {Ctrl(Qt::Key_3)}, "External Application 3", "External Application", R::ExternalCommandSet, O::Frame},
    {Cmd::External4, "External 4", "Ctrl 4", {Ctrl(Qt::Key_4)}, "External Application 4", "External Application", R::ExternalCommandSet, O::Frame},
    {Cmd::External5, "External 5", "Ctrl 5", {Ctrl(Qt::Key_5)}, "External Application 5", "External Application", R::ExternalCommandSet, O::Frame},
    {Cmd::External6, "External 6", "Ctrl 6", {Ctrl(Qt::Key_6)}, "External Application 6", "External Application", R::ExternalCommandSet, O::Frame},
    {Cmd::External7, "External 7", "Ctrl 7", {Ctrl(Qt::Key_7)}, "External Application 7", "External Application", R::ExternalCommandSet, O::Frame},
    {Cmd::External8, "External 8", "Ctrl 8", {Ctrl(Qt::Key_8)}, "External Application 8", "External Application", R::ExternalCommandSet, O::Frame},
    {Cmd::External9, "External 9", "Ctrl 9", {Ctrl(Qt::Key_9)}, "External Application 9", "External Application", R::ExternalCommandSet, O::Frame},
    {Cmd::Refresh, "&Refresh", "F5", {K(Qt::Key_F5)}, "Reload the current file", "Refresh File", R::FileNotPastedNotVideo, O::Frame},
    {Cmd::ExportRiot, "&Export to RIOT...", "", None, "Export the current image into the Riot plugin", "Export to Riot", R::PixelsNotVideo, O::View},
    {Cmd::RenameFile, "Re&name File...", "F2", {K(Qt::Key_F2)}, "Rename the current file", "Rename File", R::FileNotPastedNotVideo, O::Frame},
    {Cmd::NoEffect, nullptr, "", {K(Qt::Key_F12)}, "", nullptr, R::Always, O::Frame},
    {Cmd::External10, "External 10", "", None, "External Application 10", "External Application", R::ExternalCommandSet, O::Frame},
    {Cmd::External11, "External 11", "", None, "External Application 11", "External Application", R::ExternalCommandSet, O::Frame},
    {Cmd::External12, "External 12", "", None, "External Application 12", "External Application", R::ExternalCommandSet, O::Frame},
    {Cmd::External13, "External 13", "", None, "External Application 13", "External Application", R::ExternalCommandSet, O::Frame},
    {Cmd::External14, "External 14", "", None, "External Application 14", "External Application", R::ExternalCommandSet, O::Frame},
    {Cmd::External15, "External 15", "", None, "External Application 15", "External Application", R::ExternalCommandSet, O::Frame},
    {Cmd::External16, "External 16", "", None, "External Application 16", "External Application", R::ExternalCommandSet, O::Frame},
    {Cmd::External17, "External 17", "", None, "External Application 17", "External Application", R::ExternalCommandSet, O::Frame},
    {Cmd::External18, "External 18", "", None, "External Application 18", "External Application", R::ExternalCommandSet, O::Frame},
    {Cmd::External19, "External 19", "", None, "External Application 19", "External Application", R::ExternalCommandSet, O::Frame},
    {Cmd::Settings, "Properties / &Settings", "P", {K(Qt::Key_P)}, "Configure settings and options", "Settings", R::Always, O::Frame},
    {Cmd::UseGestures, "Use Mouse &Gestures", "", None, "Enable or disable mouse gestures", "Use Mouse Gestures", R::CheckedWhileGestures, O::Frame},
    {Cmd::RefreshList, "Refresh File &List", "Ctrl+F5", {Ctrl(Qt::Key_F5)}, "Refresh the current directory listing", "Refresh File List", R::FileShown, O::Frame},
    {Cmd::SaveSourceFolder, "Sa&ve (source folder)", "Ctrl+S", {Ctrl(Qt::Key_S)}, "Save the active document to the originating folder", nullptr, R::PixelsNotVideo, O::View},
    {Cmd::RotateLeft, "Rotate &Left", "L", {K(Qt::Key_L)}, "Rotates the image left", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::RotateRight, "Rotate &Right", "R", {K(Qt::Key_R)}, "Rotates the image right", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::FlipVertical, "&Vertical Flip", "V", {K(Qt::Key_V)}, "Flips the image vertically", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::FlipHorizontal, "&Horizontal Flip", "H", {K(Qt::Key_H)}, "Flips the image horizontally", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::UpsideDown, "&Upside Down", "U", {K(Qt::Key_U)}, "Rotates the image upside-down", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::Crop, "C&rop", "Ctrl+Y", {Ctrl(Qt::Key_Y)}, "Crops the current image selection", nullptr, R::Selection, O::View},
    {Cmd::LosslessCrop, "Lossless &Crop", "Ctrl+Shift+J", {CtrlShift(Qt::Key_J)}, "Lossless crop an image to the nearest JPEG tile", "Lossless Crop", R::JpegNameAndSelection, O::Frame},
    {Cmd::Sharpen, "Sharpen", "", None, "Sharpens the image", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::Soften, "Soften", "", None, "Softens the image", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::Blur, "Blur", "", None, "Blurs the image", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::Pixelate, "Pixelate", "X", {K(Qt::Key_X)}, "Pixelates the image", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::Aspect1x1, "1:1", "", None, "Changes the selection aspect ratio to 1:1", nullptr, R::Selection, O::View},
    {Cmd::Aspect4x3, "4:3", "", None, "Changes the selection aspect ratio to 4:3", nullptr, R::Selection, O::View},
    {Cmd::Aspect16x9, "16:9", "", None, "Changes the selection aspect ratio to 16:9", nullptr, R::Selection, O::View},
    {Cmd::SharpenMore, "Sharpen More", "", None, "Sharpens the image even more", "Sharpen More", R::PixelsNoAnimation, O::View},
    {Cmd::Resample, "Re&sample / Resize...", "Ctrl+R", {Ctrl(Qt::Key_R)}, "Resamples the image", "Resample Image", R::PixelsNoAnimation, O::View},
    {Cmd::CustomSelection, "Custom Selection....", "Shift+C", {Shift(Qt::Key_C)}, "Set a custom selection region", "Custom Selection", R::FileShown, O::View},
    {Cmd::Properties, "&Properties", "Shift+F10", {Shift(Qt::Key_F10)}, "Show image properties", "Show Properties", R::FileShown, O::Frame},
    {Cmd::ToggleTransparency, "&Toggle Transparency", "T", {K(Qt::Key_T)}, "Toggles the transparency layer if present", "Toggle Transparent", R::PixelsNoAnimation, O::View},
    {Cmd::Negative, "&Negative", "", None, "Produces a negative of the image", "Negative Image", R::PixelsNoAnimation, O::View},
    {Cmd::Grayscale, "&Grayscale", "", None, "Produces a grayscale version of the image", "Grayscale Image", R::PixelsNoAnimation, O::View},
    {Cmd::ReadBarcode, "Read &Barcode / QR-code...", "Ctrl+Q", {Ctrl(Qt::Key_Q)}, "Read any barcode or QR code in the image", "Read Barcode", R::PixelsNoAnimation, O::View},
    {Cmd::CopyFilename, "Copy Filename", "F11", {K(Qt::Key_F11)}, "Copy the current image filename to the clipboard", nullptr, R::FileNotPasted, O::View},
    {Cmd::Outline, "&Outline Image", "O", {K(Qt::Key_O)}, "Outlines the image edges", "Outline Image", R::PixelsNoAnimation, O::View},
    {Cmd::CopyFile, "&Copy File...", "F3", {K(Qt::Key_F3)}, "Copy the current file", "Copy File", R::PixelsNotPastedNotVideo, O::Frame},
    {Cmd::MoveFile, "&Move File...", "F4", {K(Qt::Key_F4)}, "Move the current file", "Move File", R::PixelsNotPastedNotVideo, O::Frame},
    {Cmd::FloydSteinberg, "Floyd-Steinberg", "", None, "", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::OrderedDither, "Ordered-Dithering", "", None, "", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::Burkes, "Burkes", "", None, "", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::Stucki, "Stucki", "", None, "", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::ThresholdDither, "Threshold", "", None, "", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::LeftRightSwap, "Left Right Swap", "", None, "Swaps left and right panels (for 3D images)", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::TrimBorders, "Trim Borders", "Shift+T", {Shift(Qt::Key_T)}, "Trim object selection by removing any border padding", nullptr, R::FileShown, O::View},
    {Cmd::ClearRecent, "Clear Recent Files", "", None, "", nullptr, R::Always, O::Frame},
    {Cmd::RemoveTransparency, "Remove Transparency", "", None, "Remove the transparency information from the image", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::SetToBackground, "Set To Background", "", None, "Set the transparency using the corner colour as the background", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::FillFromBackground, "Fill From Background", "", None, "Set the transparency filling inwards from the border colour", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::RoundedCorners, "Rounded &Corners", "", None, "Apply rounded corners to the image", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::ViewTransparencyOnly, "View Transparency Only", "", None, "View the transparency layer as a grayscale image", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::PasteWithTransparency, "Paste with Transparency", "", None, "Inserts the clipboard contents keeping any transparency information", "Paste with Transparency", R::ClipboardBitmap, O::View},
    {Cmd::CopyFrame, "Copy Frame", "Ctrl+K", {Ctrl(Qt::Key_K)}, "Copy the current resized image frame to the Clipboard", "Copy Frame", R::Pixels, O::View},
    {Cmd::BatchConvert, "Batch Conversions...", "Ctrl+B", {Ctrl(Qt::Key_B)}, "Preform batch image conversions", "Batch Convert", R::Always, O::Frame},
    {Cmd::Ellipse, "&Ellipse", "E", {K(Qt::Key_E)}, "", nullptr, R::Selection, O::View},
    {Cmd::Rectangle, "&Rectangle", "", None, "", nullptr, R::Selection, O::View},
    {Cmd::FitWidth, "Fit to Width", "Ctrl+W", {Ctrl(Qt::Key_W)}, "", nullptr, R::FileShown, O::Frame},
    {Cmd::FitHeight, "Fit to Height", "Ctrl+H", {Ctrl(Qt::Key_H)}, "", nullptr, R::FileShown, O::Frame},
    {Cmd::FitImage, "Fit to Image", "Ctrl+I", {Ctrl(Qt::Key_I)}, "", nullptr, R::FileShown, O::View},
    {Cmd::Bookmark, "Bookmark File", "", None, "", nullptr, R::FileNotPastedNotVideo, O::Frame},
    {Cmd::OpenBookmark, "Open Last Bookmark", "", None, "", nullptr, R::Bookmark, O::Frame},
    {Cmd::ClearBookmark, "Clear Bookmark", "", None, "", nullptr, R::Bookmark, O::Frame},
    {Cmd::GoogleMaps, "Google Maps...", "Ctrl+G", {Ctrl(Qt::Key_G)}, "Opens the GPS location in Google Maps", "Google Maps", R::ExifPosition, O::Frame},
    {Cmd::Random, "Random", "M", {K(Qt::Key_M)}, "Show a random image from the image list", "Random Image", R::FileShown, O::Frame},
    {Cmd::PreviousRandom, "Previous Random", "Ctrl+M", {Ctrl(Qt::Key_M)}, "Show the previous random image from the image list", "Random Previous Image", R::FileShown, O::Frame},
    {Cmd::Box, "&Box", "B", {K(Qt::Key_B)}, "", nullptr, R::Selection, O::View},
    {Cmd::JoinAbove, "Above", "", None, "", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::JoinRight, "Right", "", None, "", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::JoinLeft, "Left", "", None, "", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::JoinBelow, "Below", "", None, "", nullptr, R::PixelsNoAnimation, O::View},
    {Cmd::BlackAndWhite, "Black and White", "", None, "Produces a black and white version of the image", "Black and White Image", R::PixelsNoAnimation, O::View},
    {Cmd::LoadTransparency, "Load From Image", "", None, "Inserts the transparency layer from another image", "Load Transparent", R::PixelsNoAnimation, O::View},
    {Cmd::AddBorders, "Add Borders...", "", None, "Add borders around the image", "Add Borders", R::PixelsNoAnimation, O::View},
    {Cmd::ShowSelectedColour, "Show Selected Colour", "Shift+P", {Shift(Qt::Key_P)}, "Show the colour values of the selection region corner", "Select Colour", R::Selection, O::View},
    {Cmd::PerformOcr, "Perform O&CR...", "Ctrl+D", {Ctrl(Qt::Key_D)}, "OCR any text in the image", "Perform OCR", R::PixelsNoAnimation, O::View},
    {Cmd::Aspect15x10, "15:10", "", None, "Changes the selection aspect ratio to 15:10", nullptr, R::Selection, O::View},
    {Cmd::Aspect10x8, "10:8", "", None, "Changes the selection aspect ratio to 10:8", nullptr, R::Selection, O::View},
    {Cmd::JpegGrayscale, "&Grayscale", "", None, "JPEG grayscale transformation", "Grayscale", R::JpegName, O::Frame},
    {Cmd::RestartAnimation, "Restart Animation", "0", {K(Qt::Key_0)}, "", nullptr, R::PixelsWithAnimation, O::View},
    {Cmd::Nothing, nullptr, "", None, "", nullptr, R::Always, O::Nobody},
    {Cmd::Open, "&Open...", "Ctrl+O", {Ctrl(Qt::Key_O)}, "Open an existing document", "Open", R::Always, O::Frame},
    {Cmd::SaveAs, "&Save as...", "S", {K(Qt::Key_S)}, "Save the active document with a new name", "Save As", R::PixelsNotVideo, O::View},
    {Cmd::RecentFirst, "Recent File", "", None, "Open this document", nullptr, R::Always, O::Frame},
    {Cmd::Copy, "&Copy", "Ctrl+C", {Ctrl(Qt::Key_C), Ctrl(Qt::Key_Insert)}, "Copy the selection and put it on the Clipboard", "Copy", R::Pixels, O::View},
    {Cmd::Cut, "Cu&t", "Ctrl+X", {Shift(Qt::Key_Delete), Ctrl(Qt::Key_X)}, "Cut the selection and put it on the Clipboard", "Cut", R::NoHandler, O::Nobody},
    {Cmd::Paste, "&Paste", "Ctrl+V", {Ctrl(Qt::Key_V), Shift(Qt::Key_Insert)}, "Inserts the clipboard contents", "Paste", R::ClipboardBitmap, O::View},
    {Cmd::SelectAll, "Select &All", "Ctrl+A", {Ctrl(Qt::Key_A)}, "Selects the entire image", nullptr, R::FileShown, O::View},
    {Cmd::Undo, "&Undo", "Ctrl+Z", {Ctrl(Qt::Key_U), Ctrl(Qt::Key_Z)}, "Undo the last action", "Undo", R::UndoSnapshot, O::View},
    {Cmd::About, "&About...", "A", {K(Qt::Key_F1), K(Qt::Key_A)}, "Display program information, version number and copyright", "About", R::Always, O::Frame},
    {Cmd::ToggleToolbar, "&Toolbar", "", None, "Show or hide the toolbar", "Toggle ToolBar", R::CheckedWhileToolbar, O::Frame},
    {Cmd::ToggleStatusBar, "&Status Bar", "", None, "Show or hide the status bar", "Toggle StatusBar", R::CheckedWhileStatusBar, O::Frame},
};

// Compares each row with the one before it, starting at the second. Demanding a strict rise proves
// order and uniqueness in one pass: two equal ids would have to be neighbours in a sorted table,
// and >= rejects them. FindCommand's binary search depends on this.
constexpr bool IdsAscendingAndUnique() {
    for (std::size_t i = 1; i < std::size(kCommands); ++i)
        if (kCommands[i - 1].id >= kCommands[i].id) return false;
    return true;
}
// A new row must go in at the place its number gives it, not at the end of the group it resembles.
// External 10, for instance, stands after Cmd::NoEffect and not after External 9.
static_assert(IdsAscendingAndUnique(), "command ids must be unique and in ascending order");

// A key bound to two commands would make Qt refuse both.
constexpr bool KeysUnique() {
    // Compares every chord with those of its own row and of the later rows; earlier rows have
    // already been compared with it. The whole walk happens while compiling and costs nothing at
    // run time.
    for (std::size_t a = 0; a < std::size(kCommands); ++a)
        for (const KeyChord& key : kCommands[a].keys) {
            // Empty slots are all alike, so without this test and the one on `other` below any two
            // of them would count as a clash.
            if (!key.IsSet()) continue;
            // Starts at the row itself, not at the next one, so that a key listed twice within one
            // command is found as well.
            for (std::size_t b = a; b < std::size(kCommands); ++b)
                for (const KeyChord& other : kCommands[b].keys) {
                    // The same slot, met when b equals a. Addresses are compared because the
                    // values would be equal for a real duplicate too.
                    if (&key == &other) continue;
                    if (other.IsSet() && key == other) return false;
                }
        }
    return true;
}
// The modifiers are part of the key. Key_L appears three times and passes: bare for RotateLeft,
// with Shift and with Ctrl for LockZoom. Giving Ctrl+L to another row as well would stop the
// build.
static_assert(KeysUnique(), "a key may belong to only one command");

// On X11 a key of the number pad reaches the shortcuts without the keypad modifier (Qt's xcb
// keyboard leaves it out of the keys it matches), so a binding that asks for it never fires: the
// pad's "+" is bound as a plain "+", like the pad's "-" and Enter.
constexpr bool NoKeypadBindings() {
    // Tests the one modifier bit, so a chord that joins the keypad modifier with Ctrl or Shift is
    // caught as well as one that has it alone.
    for (const CommandInfo& command : kCommands)
        for (const KeyChord& key : command.keys)
            if (key.modifiers & Qt::KeypadModifier) return false;
    return true;
}
static_assert(NoKeypadBindings(), "a key bound with the keypad modifier never arrives from X11");

// A menu shows after the tab only a key that runs that item: a label naming another row's key, or a
// key nothing is bound to, would send the user to the wrong command.
constexpr bool LabelsNameOwnKeys() {
    // LabelNamesOwnKey judges one row, and the first row that fails ends the walk. A label has to
    // match one of the row's keys, not list them all: Exit shows "Esc" and is also bound to Q.
    for (const CommandInfo& command : kCommands)
        if (!LabelNamesOwnKey(command)) return false;
    return true;
}
// Rows with an empty label pass, even with a key bound, as NoEffect has with F12. When a key in
// the table changes, its label has to change in the same edit: moving Refresh from F5 while
// leaving "F5" in place does not compile.
static_assert(LabelsNameOwnKeys(), "a menu label must name one of its own command's keys");

// clang-format off
constexpr JoystickChoice kJoystickChoices[] = {
    {Cmd::NoCommand,          "Default",                             nullptr},
    {Cmd::NextOrFrame,        "View Next Image",                     "View Next"},
    {Cmd::Previous,           "View Previous Image",                 "View Previous"},
    {Cmd::PaddleNext,         "View Next Image (right-aligned)",     "View Next (right)"},
    {Cmd::PaddlePrevious,     "View Previous Image (right-aligned)", "View Prev (right)"},
    {Cmd::Random,             "View Random",                         "View Random"},
    {Cmd::PreviousRandom,     "View Previous Random",                "View Prev Random"},
    {Cmd::Fullscreen,         "Toggle Fullscreen",                   "Toggle Fullscreen"},
    {Cmd::ZoomIn,             "Zoom In",                             "Zoom In"},
    {Cmd::ZoomOut,            "Zoom Out",                            "Zoom Out"},
    {Cmd::Exit,               "Escape out of the current view",      "Escape out"},
    {Cmd::JpegRotate90,       "Jpeg Rotate 90",                      "Jpeg Rotate 90"},
    {Cmd::JpegRotate180,      "Jpeg Rotate 180",                     "Jpeg Rotate 180"},
    {Cmd::JpegRotate270,      "Jpeg Rotate 270",                     "Jpeg Rotate 270"},
    {Cmd::JpegRotate360,      "Jpeg Rotate 360",                     "Jpeg Rotate 360"},
    {Cmd::JpegRotateAuto,     "Jpeg Rotate Auto",                    "Jpeg Rotate Auto"},
    // The lossless JPEG flips, not the flips of the image in memory.
    {Cmd::JpegFlipVertical,   "Vertical Flip",                       "Jpeg Vertical Flip"},
    {Cmd::JpegFlipHorizontal, "Horizontal Flip",                     "Jpeg Horizontal Flip"},
    {Cmd::Nothing,            "Nothing",                             "Nothing"},
    {Cmd::LockZoom,           "Lock Zoom",                           "Lock Zoom"},
};

// A classic joystick's button n is bit n - 1 of its button word; a gamepad has no buttons 11 to 16.
constexpr JoystickButton kJoystickButtons[kJoystickButtonCount] = {
    {Cmd::Previous,       0x0001, pad::A,             "A"},
    {Cmd::NextImage,      0x0002, pad::B,             "B"},
    {Cmd::ZoomIn,         0x0004, pad::X,             "X"},
    {Cmd::ZoomOut,        0x0008, pad::Y,             "Y"},
    {Cmd::PaddlePrevious, 0x0010, pad::LeftShoulder,  "LShoulder"},
    {Cmd::PaddleNext,     0x0020, pad::RightShoulder, "RShoulder"},
    {Cmd::PaddlePrevious, 0x0040, pad::Back,          "Back"},
    {Cmd::PaddleNext,     0x0080, pad::Start,         "Start"},
    {Cmd::Exit,           0x0100, pad::LeftThumb,     "LThumb"},
    {Cmd::Fullscreen,     0x0200, pad::RightThumb,    "RThumb"},
    {Cmd::NoCommand,      0x0400, 0,                  nullptr},
    {Cmd::NoCommand,      0x0800, 0,                  nullptr},
    {Cmd::NoCommand,      0x1000, 0,                  nullptr},
    {Cmd::NoCommand,      0x2000, 0,                  nullptr},
    {Cmd::NoCommand,      0x4000, 0,                  nullptr},
    {Cmd::NoCommand,      0x8000, 0,                  nullptr},
};
// clang-format on

constexpr bool IsCommand(Cmd id) {
    // A plain walk from the front, usable in the constant checks below and independent of the
    // order of the rows.
    for (const CommandInfo& command : kCommands)
        if (command.id == id) return true;
    return false;
}

// Every joystick choice and built-in command is a command of the table, each choice once.
constexpr bool JoystickTablesKnown() {
    // Takes each choice in turn, looks it up in the command table and compares it with the choices
    // after it.
    for (std::size_t i = 0; i < std::size(kJoystickChoices); ++i) {
        // The first choice is exempt because it must be Cmd::NoCommand, the "Default" entry, which
        // stands for no row of the table. The last line of this function makes sure that it is
        // there.
        if (i > 0 && !IsCommand(kJoystickChoices[i].id)) return false;
        // FindJoystickChoice returns the first match, so a second row with the same id could never
        // be reached. Entry 0 is compared too, which keeps Cmd::NoCommand out of the later rows.
        for (std::size_t j = i + 1; j < std::size(kJoystickChoices); ++j)
            if (kJoystickChoices[i].id == kJoystickChoices[j].id) return false;
    }
    // A button with no built-in command holds Cmd::NoCommand and is passed over. The others need a
    // row in the command table but not a place among the choices: button B has Cmd::NextImage,
    // which is not offered as a choice.
    for (const JoystickButton& button : kJoystickButtons)
        if (button.builtInCommand != Cmd::NoCommand && !IsCommand(button.builtInCommand)) return false;
    // Code that shows the choices can therefore count on index 0 being "Default".
    return kJoystickChoices[0].id == Cmd::NoCommand;
}
// Removing a command from kCommands while a joystick row still names it fails here, instead of
// leaving a button that points at nothing.
static_assert(JoystickTablesKnown(), "joystick choices and built-in commands must be commands of the table");

using MK = MenuItemKind;
// Wraps an id as a menu entry. The two null fields are the title and the item list that a submenu
// fills in; a command entry has neither, since its caption comes from the command table.
constexpr MenuItem C(Cmd id) { return {MK::Command, id, nullptr, nullptr}; }
// A separator stands for no command, so its id must not be looked up; test the kind first.
constexpr MenuItem kSep{MK::Separator, Cmd::NoCommand, nullptr, nullptr};
// Closes an item list. The lists are passed on as bare pointers without a length, so this entry is
// the one sign of where to stop, and each list, submenus included, must end with it.
constexpr MenuItem kEnd{MK::End, Cmd::NoCommand, nullptr, nullptr};
// Marks the place of the recent files with an entry of its own kind. Its id is the first number of
// the recent-file run; RecentFileCommand gives the numbers that follow.
constexpr MenuItem kRecent{MK::RecentFiles, Cmd::RecentFirst, nullptr, nullptr};

// The order here is the order in the menu. Adding an entry needs a row with a caption in the
// command table, and it must stand before kEnd: whatever follows kEnd is not read.
constexpr MenuItem kFile[] = {C(Cmd::Open), C(Cmd::Refresh), C(Cmd::RefreshList), kSep, C(Cmd::RenameFile),
                              C(Cmd::CopyFile), C(Cmd::MoveFile), C(Cmd::DeleteFile), kSep, C(Cmd::SaveSourceFolder),
                              C(Cmd::SaveAs), C(Cmd::ExportRiot), C(Cmd::ReadBarcode), C(Cmd::PerformOcr),
                              C(Cmd::BatchConvert), C(Cmd::GoogleMaps), kSep, C(Cmd::Bookmark), C(Cmd::OpenBookmark),
                              C(Cmd::ClearBookmark), kSep, C(Cmd::Properties), kSep, kRecent, C(Cmd::ClearRecent),
                              kSep, C(Cmd::Exit), kEnd};
// Cmd::Cut is listed although its row has the rule R::NoHandler, for which EvaluateCommand sets
// nothing; the entry has a place in the menu but no rule that enables it.
constexpr MenuItem kEdit[] = {C(Cmd::Undo), kSep, C(Cmd::Aspect1x1), C(Cmd::Aspect4x3), C(Cmd::Aspect10x8),
                              C(Cmd::Aspect15x10), C(Cmd::Aspect16x9), C(Cmd::TrimBorders), C(Cmd::CustomSelection),
                              C(Cmd::ShowSelectedColour), kSep, C(Cmd::SelectAll), C(Cmd::Cut), C(Cmd::Copy),
                              C(Cmd::CopyFrame), C(Cmd::CopyFilename), C(Cmd::Paste), C(Cmd::PasteWithTransparency),
                              kSep, C(Cmd::Crop), kEnd};
// Uses Cmd::NextOrFrame for stepping forward, while the toolbar uses Cmd::NextImage. The latter
// has no caption, so putting it here would fail the menu check.
constexpr MenuItem kView[] = {C(Cmd::ToggleToolbar), C(Cmd::ToggleStatusBar), C(Cmd::UseJoystick),
                              C(Cmd::UseGestures), kSep, C(Cmd::Information), kSep, C(Cmd::ZoomIn), C(Cmd::ZoomOut),
                              C(Cmd::LockZoom), C(Cmd::OriginalSize), C(Cmd::FitScreen), C(Cmd::FitWidth),
                              C(Cmd::FitHeight), C(Cmd::FitImage), C(Cmd::Fullscreen), kSep, C(Cmd::First),
                              C(Cmd::Last), C(Cmd::NextOrFrame), C(Cmd::Previous), C(Cmd::PaddleNext),
                              C(Cmd::PaddlePrevious), C(Cmd::Random), C(Cmd::PreviousRandom), kSep,
                              C(Cmd::PauseAnimation), C(Cmd::RestartAnimation), kEnd};
// This list and the next two are submenus of kImage. They are defined ahead of it because kImage
// stores their addresses.
constexpr MenuItem kTransparency[] = {C(Cmd::ToggleTransparency), C(Cmd::ViewTransparencyOnly),
                                      C(Cmd::RemoveTransparency), kSep, C(Cmd::SetToBackground),
                                      C(Cmd::FillFromBackground), C(Cmd::LoadTransparency), kEnd};
// The rows behind these entries have captions but no keys and no help text, so the menu item
// carries nothing after its name.
constexpr MenuItem kDither[] = {C(Cmd::FloydSteinberg), C(Cmd::OrderedDither), C(Cmd::Burkes), C(Cmd::Stucki),
                                C(Cmd::ThresholdDither), kEnd};
constexpr MenuItem kJoin[] = {C(Cmd::JoinAbove), C(Cmd::JoinRight), C(Cmd::JoinLeft), C(Cmd::JoinBelow), kEnd};
// Mixes command entries with submenu entries. A submenu has Cmd::NoCommand as its id and carries
// its own title and list, so code walking the items must branch on the kind before using the id.
constexpr MenuItem kImage[] = {C(Cmd::RotateLeft), C(Cmd::RotateRight), C(Cmd::UpsideDown), kSep,
                               C(Cmd::FlipVertical), C(Cmd::FlipHorizontal), C(Cmd::LeftRightSwap), kSep,
                               C(Cmd::AddBorders), C(Cmd::Resample), kSep,
                               {MK::SubMenu, Cmd::NoCommand, "Transparency", kTransparency}, kSep, C(Cmd::Outline),
                               C(Cmd::Negative), C(Cmd::Grayscale), C(Cmd::BlackAndWhite),
                               {MK::SubMenu, Cmd::NoCommand, "Dither...", kDither},
                               {MK::SubMenu, Cmd::NoCommand, "Join...", kJoin}, kSep, C(Cmd::Sharpen),
                               C(Cmd::SharpenMore), C(Cmd::Soften), C(Cmd::Blur), C(Cmd::Pixelate), kEnd};
// Ellipse, Rectangle and Box need a selection, while RoundedCorners needs pixels without an
// animation. Entries of one menu can therefore be enabled and disabled independently of each
// other.
constexpr MenuItem kDraw[] = {C(Cmd::RoundedCorners), C(Cmd::Ellipse), C(Cmd::Rectangle), C(Cmd::Box), kEnd};
// These act on the JPEG file without loss and have ids of their own. Cmd::JpegFlipVertical here
// and Cmd::FlipVertical in the Image menu are different commands with different rules, and
// "&Grayscale" is the caption of two rows, so a caption does not identify a command.
constexpr MenuItem kJpeg[] = {C(Cmd::JpegRotate90), C(Cmd::JpegRotate180), C(Cmd::JpegRotate270),
                              C(Cmd::JpegRotate360), C(Cmd::JpegRotateAuto), kSep, C(Cmd::JpegFlipVertical),
                              C(Cmd::JpegFlipHorizontal), kSep, C(Cmd::JpegGrayscale), kSep, C(Cmd::LosslessCrop),
                              kEnd};
// The separator falls where the ids break into two runs. The first nine rows have Ctrl with a
// digit as their key; External 10 to 19 have none.
constexpr MenuItem kExternal[] = {C(Cmd::External1), C(Cmd::External2), C(Cmd::External3), C(Cmd::External4),
                                  C(Cmd::External5), C(Cmd::External6), C(Cmd::External7), C(Cmd::External8),
                                  C(Cmd::External9), kSep, C(Cmd::External10), C(Cmd::External11), C(Cmd::External12),
                                  C(Cmd::External13), C(Cmd::External14), C(Cmd::External15), C(Cmd::External16),
                                  C(Cmd::External17), C(Cmd::External18), C(Cmd::External19), kEnd};
constexpr MenuItem kOptions[] = {C(Cmd::Settings), kEnd};
constexpr MenuItem kHelp[] = {C(Cmd::About), kEnd};

// Each title goes with a pointer to the first item of its list. The & marks the letter that Qt
// uses for opening the menu with Alt; the nine letters differ (F, E, V, I, D, J, x, O, H), and a
// new menu should keep it so.
constexpr MenuInfo kMenuBar[] = {
    {"&File", kFile},   {"&Edit", kEdit},         {"&View", kView},
    {"&Image", kImage}, {"&Draw", kDraw},         {"&Jpeg Transform", kJpeg},
    {"E&xternal", kExternal}, {"&Options", kOptions}, {"&Help", kHelp},
};

// Like IsCommand, but gives the row itself, because the menu check also needs the caption. It can
// run while compiling, which FindCommand below, not being constexpr, cannot.
constexpr const CommandInfo* FindIn(Cmd id) {
    for (const CommandInfo& command : kCommands)
        if (command.id == id) return &command;
    return nullptr;
}

// Every menu item names a command of the table that has a caption.
constexpr bool MenuItemsKnown(const MenuItem* items) {
    // Stops at the End entry and not at a known length. In a constant evaluation, reading past an
    // array is an error, so a list whose kEnd was forgotten stops the build as well.
    for (; items->kind != MK::End; ++items) {
        if (items->kind == MK::Command) {
            // A missing row and a row without a caption are both refused: the first would give an
            // entry that does nothing, the second one with no text. Cmd::ScrollHome is an example
            // of a row that has a key but cannot stand in a menu.
            const CommandInfo* command = FindIn(items->id);
            if (!command || !command->caption) return false;
        }
        // Goes down into the submenu with the same test, to whatever depth the lists are nested.
        // Separators and the recent-files entry are passed over without a test.
        if (items->kind == MK::SubMenu && !MenuItemsKnown(items->items)) return false;
    }
    return true;
}
// Starts from the menu bar, so a list is checked when it hangs there directly or through a
// submenu. A new list that is not linked in yet is not looked at.
constexpr bool MenuBarKnown() {
    for (const MenuInfo& menu : kMenuBar)
        if (!MenuItemsKnown(menu.items)) return false;
    return true;
}
static_assert(MenuBarKnown(), "every menu item must be a command of the table with a caption");

// "mark-location" is not among the freedesktop standard names, but the common themes have it.
constexpr ToolbarButton kToolbar[] = {
    {Cmd::Open, "document-open"},      {Cmd::NoCommand, nullptr},
    {Cmd::Cut, "edit-cut"},            {Cmd::Copy, "edit-copy"},
    {Cmd::Paste, "edit-paste"},        {Cmd::NoCommand, nullptr},
    {Cmd::First, "go-first"},          {Cmd::Previous, "go-previous"},
    {Cmd::NextImage, "go-next"},       {Cmd::Last, "go-last"},
    {Cmd::GoogleMaps, "mark-location"}, {Cmd::NoCommand, nullptr},
    {Cmd::About, "help-about"},
};

// Asks for less than the menu check: a row and an icon name, but no caption. That is what lets
// Cmd::NextImage be a button. Rows with Cmd::NoCommand are accepted with a null icon.
constexpr bool ToolbarKnown() {
    for (const ToolbarButton& button : kToolbar)
        if (button.id != Cmd::NoCommand && (!IsCommand(button.id) || !button.icon)) return false;
    return true;
}
static_assert(ToolbarKnown(), "every toolbar button must be a command of the table with an icon name");

// The numbers are not consecutive (59142 is absent), so a row's index cannot be worked out by
// subtracting the first number; search for the number instead.
constexpr StatusPaneInfo kPanes[] = {
    {59140, "10240/10240"},
    {59141, "1234567890123456789012345678901234567890"},
    {59143, "10240 x 10240"},
    {59144, "Z:100% "},
    {59145, "(xxx.xx M)"},
};

}  // namespace

// Writes the id as its number. An id without a row in the table can therefore be printed too.
std::ostream& operator<<(std::ostream& out, Cmd id) { return out << CommandNumber(id); }

// The view refers to the constant table, so it and pointers into it stay valid for the whole run.
// The rows come in ascending order of id, not in menu order.
std::span<const CommandInfo> AllCommands() { return kCommands; }

// Binary search for the row, or null when the id has none. The pointer leads into the constant
// table and must not be freed.
const CommandInfo* FindCommand(Cmd id) {
    const auto it = std::lower_bound(std::begin(kCommands), std::end(kCommands), id,
                                     [](const CommandInfo& c, Cmd value) { return c.id < value; });
    // lower_bound gives the first row whose id is not smaller, which for an unknown id is the next
    // larger row or the end. Both cases must be ruled out before the row is used.
    return (it != std::end(kCommands) && it->id == id) ? &*it : nullptr;
}

// Turns a place in the recent list into its command: index 0 gives Cmd::RecentFirst, index 1 the
// number after it. An index past the run gives Cmd::RecentLast, so two such indexes share one
// command and callers should not list more files than the run has numbers.
Cmd RecentFileCommand(std::size_t index) {
    // The sum is made in int before the limit is applied, so the index is expected to be a small
    // list position.
    const int n = CommandNumber(Cmd::RecentFirst) + static_cast<int>(index);
    return CommandFromNumber(std::min(n, CommandNumber(Cmd::RecentLast)));
}

// Gives the zero-based place of an external command in CommandContext's externalSet, or -1 for any
// other command. It relies on the numbers being consecutive within each run.
int ExternalIndexOf(Cmd id) {
    // Two runs of numbers: External 1 .. 9, then External 10 .. 19.
    const int n = CommandNumber(id);
    // External 1 gives 0 and External 9 gives 8.
    if (id >= Cmd::External1 && id <= Cmd::External9) return n - CommandNumber(Cmd::External1);
    // The 9 moves this run behind the first: External 10 gives 0 + 9 = 9 and External 19 gives 9 +
    // 9 = 18. One subtraction from External 1 would not do, because Refresh, ExportRiot,
    // RenameFile and NoEffect have numbers between the runs.
    if (id >= Cmd::External10 && id <= Cmd::External19) return n - CommandNumber(Cmd::External10) + 9;
    return -1;
}

// Works out whether a command is enabled, checkable and checked from its rule and the context
// alone. It changes nothing and remembers nothing, so the result is only as fresh as the context,
// and the caller asks again after something in it changes.
CommandState EvaluateCommand(const CommandInfo& command, const CommandContext& c) {
    CommandState state;
    const bool pixels = c.viewHasPixels;
    // There is no default branch, so a compiler that warns about unhandled enum values points here
    // when a rule is added. A rule without a case would leave the state as it was constructed.
    switch (command.rule) {
    case R::Always: state.enabled = true; break;
    case R::FileShown: state.enabled = c.fileShown; break;
    case R::FileShownCheckedWhileLockZoom:
        state.enabled = c.fileShown;
        state.checkable = true;
        // The check mark follows the lock even when no file is shown: the item is then disabled
        // but still tells whether the zoom is locked.
        state.checked = c.lockZoom;
        break;
    // NextOrFrame uses this rule, so with a bookmark set the command is available even before a
    // file is shown.
    case R::FileShownOrBookmark: state.enabled = c.fileShown || c.bookmark; break;
    case R::Bookmark: state.enabled = c.bookmark; break;
    // Asks for a file, not for decoded pixels, so a file whose image could not be shown can still
    // be renamed or deleted. A pasted image is ruled out, as these commands act on a file.
    case R::FileNotPastedNotVideo: state.enabled = c.fileShown && !c.pastedImage && !c.video; break;
    case R::PixelsNotVideo: state.enabled = pixels && !c.video; break;
    // Stricter than the rule for renaming: CopyFile and MoveFile also need the view to hold
    // pixels.
    case R::PixelsNotPastedNotVideo: state.enabled = pixels && !c.pastedImage && !c.video; break;
    case R::Pixels: state.enabled = pixels; break;
    case R::FileNotPasted: state.enabled = c.fileShown && !c.pastedImage; break;
    // An animation rules the command out even while it is paused; the undo rule below is the one
    // that makes a difference between paused and running.
    case R::PixelsNoAnimation: state.enabled = pixels && !c.animationPresent; break;
    case R::PixelsWithAnimation: state.enabled = pixels && c.animationPresent; break;
    // Looks at the selection flag alone. Pixels and animation are not tested here, so the flag in
    // the context must be kept up to date by whoever fills it.
    case R::Selection: state.enabled = c.selection; break;
    case R::ClipboardBitmap: state.enabled = c.clipboardBitmap; break;
    case R::UndoSnapshot:
        // Undo is blocked while an animation runs, not merely because there is one. With a
        // snapshot, a paused animation gives true && !(true && false), which is true; a running
        // one gives true && !(true && true), which is false.
        state.enabled = c.undoSnapshot && !(c.animationPresent && !c.animationPaused);
        break;
    case R::ExifPosition: state.enabled = c.exifPosition; break;
    case R::JpegName: state.enabled = c.jpegName; break;
    // Both conditions are needed: a JPEG name for the lossless transform and a selection for the
    // part to keep.
    case R::JpegNameAndSelection: state.enabled = c.jpegName && c.selection; break;
    case R::CheckedWhileJoystick:
        // A switch has to stay enabled while it is off, or it could not be turned on again; the
        // flag in the context decides the check mark alone.
        state.enabled = state.checkable = true;
        state.checked = c.joystick;
        break;
    case R::CheckedWhileGestures:
        state.enabled = state.checkable = true;
        state.checked = c.gestures;
        break;
    case R::ExternalCommandSet: {
        const int index = ExternalIndexOf(command.id);
        // The test for -1 must come first: cast to size_t it would become a huge index into
        // externalSet. It is met when a row that is not an external command is given this rule.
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
    // Sets nothing, so the state stays as constructed. The case is written out to show that the
    // rule was not forgotten.
    case R::NoHandler: break;
    }
    return state;
}

// The first entry is Cmd::NoCommand with no short name (its last field is null), so check for null
// before showing that text.
std::span<const JoystickChoice> JoystickChoices() { return kJoystickChoices; }

// Finds the choice for an id, or null when the id is not offered. Cmd::NextImage, for example, has
// a row in the command table but gives null here.
const JoystickChoice* FindJoystickChoice(Cmd id) {
    // Cmd::NoCommand does have a row, the "Default" one, but it means that no choice was made, so
    // it is not reported as found. Cmd::Nothing is different: it is a real choice with its own
    // row.
    if (id == Cmd::NoCommand) return nullptr;
    for (const JoystickChoice& choice : kJoystickChoices)
        if (choice.id == id) return &choice;
    return nullptr;
}

// The span's type carries the length, so a caller can rely on the number of buttons while
// compiling. Rows without a built-in command are included, with a null name.
std::span<const JoystickButton, kJoystickButtonCount> JoystickButtons() { return kJoystickButtons; }

// The span has a length, but the item lists inside do not: walk each one up to its End entry.
std::span<const MenuInfo> MenuBar() { return kMenuBar; }
// A row whose id is Cmd::NoCommand has a null icon name; test the id before looking up the command
// or loading the icon.
std::span<const ToolbarButton> ToolbarCommands() { return kToolbar; }
std::span<const StatusPaneInfo> StatusPanes() { return kPanes; }

}  // namespace brivel
