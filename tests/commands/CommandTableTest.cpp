/*
 * Holds the command, menu and joystick tables to fixed texts, orders and numbers, and exercises
 * the functions that read them. Commands are looked up by id, and the row found is what the label
 * check and the enabling rules work on. EvaluateCommand combines a row with a CommandContext
 * describing what is open, so the enabling test builds a context for each situation and asks about
 * the commands it affects. Joystick choices are tied to commands by stored numbers, which
 * therefore have to stay as they are.
 */
#include "CommandTable.h"
#include "KeyLabel.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brivel {
namespace {

TEST(CommandTableTest, LookupFindsEveryRow) {
    std::set<Cmd> ids;
    for (const CommandInfo& command : AllCommands()) {
        // Compares addresses: the lookup must return the table's own row, not a copy. If two rows
        // shared an id, the lookup could match just one of them and the other would fail here.
        EXPECT_EQ(FindCommand(command.id), &command);
        ids.insert(command.id);
    }
    EXPECT_EQ(ids.size(), AllCommands().size());
    // An id without a row gives null, as does NoCommand, so a caller with an id of unknown origin
    // has to check before using the result.
    EXPECT_EQ(FindCommand(CommandFromNumber(4018)), nullptr);
    EXPECT_EQ(FindCommand(Cmd::NoCommand), nullptr);
}

TEST(CommandTableTest, RowsCarryTheirTexts) {
    const CommandInfo* zoomIn = FindCommand(Cmd::ZoomIn);
    // Stops the test here if the row is missing, before the pointer is used.
    ASSERT_NE(zoomIn, nullptr);
    EXPECT_STREQ(zoomIn->caption, "Zoom In");
    EXPECT_STREQ(zoomIn->label, "+");
    EXPECT_EQ(zoomIn->keys[0], (KeyChord{0, Qt::Key_Equal}));
    EXPECT_EQ(zoomIn->keys[1], (KeyChord{0, Qt::Key_Plus}));  // the pad's + as X11 delivers it
    const CommandInfo* exit = FindCommand(Cmd::Exit);
    // The ampersand marks the letter Qt underlines as the menu's access key, so it is part of the
    // caption but not of the tooltip.
    EXPECT_STREQ(exit->caption, "E&xit");
    EXPECT_STREQ(exit->tooltip, "Exit mode");
    EXPECT_STREQ(FindCommand(Cmd::BatchConvert)->prompt, "Preform batch image conversions");
    EXPECT_STREQ(FindCommand(Cmd::FlipVertical)->caption, "&Vertical Flip");
    EXPECT_STREQ(FindCommand(Cmd::LockZoom)->caption, "Lock Zoom ");
    EXPECT_EQ(FindCommand(Cmd::ScrollHome)->caption, nullptr);  // a key without a menu item
    // Indices count from zero, one less than the number in the name, and -1 means the command is
    // not an External one. The same index selects the entry of externalSet in the context.
    EXPECT_EQ(ExternalIndexOf(Cmd::External1), 0);
    EXPECT_EQ(ExternalIndexOf(Cmd::External9), 8);
    EXPECT_EQ(ExternalIndexOf(Cmd::External10), 9);
    EXPECT_EQ(ExternalIndexOf(Cmd::External19), 18);
    EXPECT_EQ(ExternalIndexOf(Cmd::Refresh), -1);
}

TEST(CommandTableTest, KeyLabelsAreReadAsTheKeysTheyName) {
    struct Case {
        const char* label;
        std::optional<KeyChord> key;
    };
    // Modifiers may be joined by a plus or a space, and a plus standing alone is the key itself.
    // "Enter" gives Key_Return, not the keypad's Key_Enter, and a capital letter does not imply
    // Shift.
    const Case cases[] = {
        {"Ctrl+Home", KeyChord{Qt::ControlModifier, Qt::Key_Home}},
        {"Ctrl+Shift+J", KeyChord{Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_J}},
        {"Ctrl 7", KeyChord{Qt::ControlModifier, Qt::Key_7}},  // the External items' spelling
        {"Shift+F10", KeyChord{Qt::ShiftModifier, Qt::Key_F10}},
        {"F12", KeyChord{0, Qt::Key_F12}},
        {"Bkspace", KeyChord{0, Qt::Key_Backspace}},
        {"Pause/Break", KeyChord{0, Qt::Key_Pause}},
        {"Enter", KeyChord{0, Qt::Key_Return}},
        {"+", KeyChord{0, Qt::Key_Plus}},
        {"-", KeyChord{0, Qt::Key_Minus}},
        {",", KeyChord{0, Qt::Key_Comma}},
        {"V", KeyChord{0, Qt::Key_V}},
        {"Ctrl+0", KeyChord{Qt::ControlModifier, Qt::Key_0}},
        // Not labels: a modifier without a key, a lower-case letter, a doubled modifier, F0 and F25.
        {"Ctrl+", std::nullopt},
        {"v", std::nullopt},
        {"Ctrl+Ctrl+A", std::nullopt},
        {"F0", std::nullopt},
        {"F25", std::nullopt},
        {"Veritcal", std::nullopt},
    };
    // An empty optional equals only another empty one, so a bad label must be refused outright and
    // not read as far as it makes sense.
    for (const Case& c : cases) EXPECT_EQ(ParseKeyLabel(c.label), c.key) << c.label;
}

TEST(CommandTableTest, MenuLabelsShowOnlyTheirOwnKeys) {
    // The table is checked when it compiles; these are the rows that once showed keys belonging to
    // Vertical Flip (V), Rotate Right (R) and Save As (S), or to nothing (F).
    for (Cmd id :
         {Cmd::RemoveTransparency, Cmd::SetToBackground, Cmd::FillFromBackground, Cmd::ViewTransparencyOnly})
        EXPECT_STREQ(FindCommand(id)->label, "") << id;
    // The rule itself: a label fits when it names one of its row's keys, keypad keys included.
    CommandInfo row = *FindCommand(Cmd::ZoomOut);
    EXPECT_TRUE(LabelNamesOwnKey(row));
    row.label = "R";  // Rotate Right's key
    EXPECT_FALSE(LabelNamesOwnKey(row));
    row.label = "Ctrl+-";  // the right key with a modifier it is not bound with
    EXPECT_FALSE(LabelNamesOwnKey(row));
    row.label = "Garbage";
    EXPECT_FALSE(LabelNamesOwnKey(row));
    // The label "+" parses to a chord without modifiers while this key carries KeypadModifier, so
    // the match has to disregard that modifier. Ctrl, as shown above, still counts.
    row.keys = {KeyChord{Qt::KeypadModifier, Qt::Key_Plus}};
    row.label = "+";
    EXPECT_TRUE(LabelNamesOwnKey(row));
    row.label = "";
    // An empty label names no key and so cannot name a wrong one.
    EXPECT_TRUE(LabelNamesOwnKey(row));
    for (const CommandInfo& command : AllCommands()) EXPECT_TRUE(LabelNamesOwnKey(command)) << command.id;
}

TEST(CommandTableTest, MenuBarOrder) {
    std::vector<std::string> titles;
    for (const MenuInfo& menu : MenuBar()) titles.emplace_back(menu.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Edit", "&View", "&Image", "&Draw", "&Jpeg Transform",
                                                "E&xternal", "&Options", "&Help"}));
    std::vector<Cmd> view;
    // The item array has no stored length: an item of kind End closes it, and a menu without one
    // would send this loop past the array. Separators are recorded as NoCommand so that their
    // positions are compared too. Index 2 is the View menu in the order checked above.
    for (const MenuItem* item = MenuBar()[2].items; item->kind != MenuItemKind::End; ++item)
        view.push_back(item->kind == MenuItemKind::Separator ? Cmd::NoCommand : item->id);
    EXPECT_EQ(view,
              (std::vector<Cmd>{
                  Cmd::ToggleToolbar,  Cmd::ToggleStatusBar, Cmd::UseJoystick,    Cmd::UseGestures,
                  Cmd::NoCommand,      Cmd::Information,     Cmd::NoCommand,      Cmd::ZoomIn,
                  Cmd::ZoomOut,        Cmd::LockZoom,        Cmd::OriginalSize,   Cmd::FitScreen,
                  Cmd::FitWidth,       Cmd::FitHeight,       Cmd::FitImage,       Cmd::Fullscreen,
                  Cmd::NoCommand,      Cmd::First,           Cmd::Last,           Cmd::NextOrFrame,
                  Cmd::Previous,       Cmd::PaddleNext,      Cmd::PaddlePrevious, Cmd::Random,
                  Cmd::PreviousRandom, Cmd::NoCommand,       Cmd::PauseAnimation, Cmd::RestartAnimation}));
}

TEST(CommandTableTest, EnablingRulesInTheStatesThatMatter) {
    // The lookup result is used without a null check, so the ids passed in must have rows in the
    // table.
    auto enabled = [](Cmd id, const CommandContext& context) {
        return EvaluateCommand(*FindCommand(id), context).enabled;
    };
    // A default context describes the program with nothing open.
    CommandContext nothing;
    for (Cmd id : {Cmd::First, Cmd::Previous, Cmd::FitScreen, Cmd::Fullscreen, Cmd::OriginalSize, Cmd::ZoomIn,
                   Cmd::Information, Cmd::RefreshList, Cmd::Copy, Cmd::NextOrFrame, Cmd::OpenBookmark,
                   Cmd::Undo, Cmd::RotateLeft, Cmd::JpegRotate90, Cmd::SaveAs})
        EXPECT_FALSE(enabled(id, nothing)) << id;
    for (Cmd id : {Cmd::Exit, Cmd::Open, Cmd::Settings, Cmd::BatchConvert, Cmd::About, Cmd::ClearRecent,
                   Cmd::ScrollHome})
        EXPECT_TRUE(enabled(id, nothing)) << id;
    EXPECT_FALSE(enabled(Cmd::Cut, nothing));  // Cut has no handler

    // A bookmark alone enables NextOrFrame, which can then open it, but not NextImage.
    CommandContext bookmark;
    bookmark.bookmark = true;
    EXPECT_TRUE(enabled(Cmd::NextOrFrame, bookmark));
    EXPECT_TRUE(enabled(Cmd::OpenBookmark, bookmark));
    EXPECT_FALSE(enabled(Cmd::NextImage, bookmark));

    CommandContext photo;
    photo.fileShown = photo.viewHasPixels = photo.jpegName = true;
    for (Cmd id : {Cmd::First, Cmd::NextOrFrame, Cmd::Fullscreen, Cmd::RotateLeft, Cmd::JpegRotate90,
                   Cmd::JpegGrayscale, Cmd::SaveAs, Cmd::SaveSourceFolder, Cmd::Refresh, Cmd::Bookmark})
        EXPECT_TRUE(enabled(id, photo)) << id;
    EXPECT_FALSE(enabled(Cmd::LosslessCrop, photo));    // lossless crop needs a selection
    EXPECT_FALSE(enabled(Cmd::PauseAnimation, photo));  // no animation
    // This changes photo itself, so the contexts copied from it below also have a selection.
    photo.selection = true;
    EXPECT_TRUE(enabled(Cmd::LosslessCrop, photo));

    // The copy still has fileShown and viewHasPixels set, so it is the video flag, together with
    // the cleared JPEG name, that must turn these commands off.
    CommandContext video = photo;
    video.video = true;
    video.jpegName = false;
    for (Cmd id :
         {Cmd::DeleteFile, Cmd::Refresh, Cmd::RenameFile, Cmd::Bookmark, Cmd::SaveAs, Cmd::SaveSourceFolder})
        EXPECT_FALSE(enabled(id, video)) << id;

    // Undo needs a snapshot and, when an animation is present, that it is paused. With the
    // snapshot already set, pausing is the only difference between the two Undo checks.
    CommandContext animation = photo;
    animation.animationPresent = true;
    animation.undoSnapshot = true;
    EXPECT_TRUE(enabled(Cmd::PauseAnimation, animation));
    EXPECT_FALSE(enabled(Cmd::RotateLeft, animation));
    EXPECT_FALSE(enabled(Cmd::Undo, animation));  // playing
    animation.animationPaused = true;
    EXPECT_TRUE(enabled(Cmd::Undo, animation));

    CommandContext pasted = photo;
    pasted.pastedImage = true;
    EXPECT_FALSE(enabled(Cmd::CopyFilename, pasted));
    EXPECT_TRUE(enabled(Cmd::CopyFilename, photo));

    CommandContext locked = photo;
    locked.lockZoom = true;
    // checkable says that the command has an on/off state at all, and checked gives its present
    // value, taken from the context.
    const CommandState lockState = EvaluateCommand(*FindCommand(Cmd::LockZoom), locked);
    EXPECT_TRUE(lockState.checkable);
    EXPECT_TRUE(lockState.checked);
    EXPECT_FALSE(EvaluateCommand(*FindCommand(Cmd::LockZoom), photo).checked);

    CommandContext external;
    // Index 10 belongs to External11. Asking about External10 as well would reveal an index that
    // is off by one.
    external.externalSet[10] = true;  // "External11"
    EXPECT_TRUE(enabled(Cmd::External11, external));
    EXPECT_FALSE(enabled(Cmd::External10, external));
    EXPECT_FALSE(enabled(Cmd::External1, external));
}

// A gamepad button must reach exactly one table row, or pressing it would send two commands.
TEST(CommandTableTest, JoystickButtonsHaveDistinctBitsAndTheGamepadNames) {
    // Sets drop duplicates, so the sizes checked below count distinct bits.
    std::set<int> joystickBits, padBits;
    std::vector<std::string> padNames;
    for (const JoystickButton& button : JoystickButtons()) {
        joystickBits.insert(button.joystickMask);
        // A button with no gamepad counterpart has a zero mask or a null name and is left out,
        // hence 16 joystick bits but 10 gamepad ones.
        if (button.padMask) padBits.insert(button.padMask);
        if (button.padName) padNames.push_back(button.padName);
    }
    EXPECT_EQ(joystickBits.size(), 16u);
    EXPECT_EQ(padBits.size(), 10u);
    // A vector keeps order and repeats, so the names must appear in exactly this sequence.
    EXPECT_EQ(padNames, (std::vector<std::string>{"A", "B", "X", "Y", "LShoulder", "RShoulder", "Back", "Start",
                                                  "LThumb", "RThumb"}));
    EXPECT_EQ(JoystickButtons()[0].padMask, pad::A);
    EXPECT_EQ(JoystickButtons()[7].padMask, pad::Start);
}

TEST(CommandTableTest, JoystickChoicesAreFoundByTheirStoredId) {
    ASSERT_EQ(JoystickChoices().size(), 20u);
    EXPECT_STREQ(JoystickChoices()[0].item, "Default");
    const JoystickChoice* escape = FindJoystickChoice(CommandFromNumber(4040));
    ASSERT_NE(escape, nullptr);
    EXPECT_STREQ(escape->item, "Escape out of the current view");
    EXPECT_STREQ(escape->buttonName, "Escape out");
    EXPECT_STREQ(FindJoystickChoice(CommandFromNumber(4057))->buttonName, "Jpeg Vertical Flip");
    EXPECT_STREQ(FindJoystickChoice(CommandFromNumber(5000))->item, "Nothing");
    // The first row is stored as 0, yet looking up 0 gives null, the same as for numbers that are
    // not in the list. Callers have to handle null for the default choice as well.
    for (int id : {0, 4028, 4061, 3999, 5001})
        EXPECT_EQ(FindJoystickChoice(CommandFromNumber(id)), nullptr) << id;
    // The numbers the settings store: the editor writes them and the joystick thread reads them, so
    // renumbering a command would give users' buttons other commands.
    std::vector<int> stored;
    for (const JoystickChoice& choice : JoystickChoices()) stored.push_back(CommandNumber(choice.id));
    // The rows are not in numerical order (4033 comes after 5000), so a lookup may not assume
    // sorted numbers. The comparison covers order as well as values, so a new choice must be added
    // here at its place in the table.
    EXPECT_EQ(stored, (std::vector<int>{0,    4001, 4002, 4003, 4004, 4160, 4161, 4022, 4031, 4032,
                                        4040, 4050, 4051, 4052, 4053, 4055, 4057, 4058, 5000, 4033}));
}

}  // namespace
}  // namespace brivel
