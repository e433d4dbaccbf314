/*
 * Checks the command table and the small rules around it. Commands are found by their numeric id;
 * a row gives the texts and keys, and together with a CommandContext it decides whether the
 * command is enabled or checked. Key labels, the menu bar and the joystick lists are tested
 * against the same ids. The rest covers file dialog texts, recent files and the bookmark; tests
 * that write settings create a PrivateSettings object first.
 */
#include "CommandTable.h"
#include "FileDialogRules.h"
#include "KeyLabel.h"
#include "RecentFiles.h"
#include "SettingsStore.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brivel {
namespace {

TEST(CommandTableTest, LookupFindsEveryRow) {
    std::set<int> ids;
    for (const CommandInfo& command : AllCommands()) {
        // Compares addresses, so the lookup has to return the table's own row and not a copy. If
        // two rows shared an id, the later check on the number of distinct ids would fail as well.
        EXPECT_EQ(FindCommand(command.id), &command);
        ids.insert(command.id);
    }
    EXPECT_EQ(ids.size(), AllCommands().size());
    // An id without a row gives null, also when it lies between ids that are in use, so callers
    // with an id from outside have to check.
    EXPECT_EQ(FindCommand(4018), nullptr);
    EXPECT_EQ(FindCommand(0), nullptr);
}

// Texts are compared letter by letter: the ampersand that marks the access key and the space at
// the end of "Lock Zoom " are part of them.
TEST(CommandTableTest, RowsCarryTheirTexts) {
    const CommandInfo* zoomIn = FindCommand(4031);
    ASSERT_NE(zoomIn, nullptr);
    EXPECT_STREQ(zoomIn->caption, "Zoom In");
    EXPECT_STREQ(zoomIn->label, "+");
    EXPECT_EQ(zoomIn->keys[0], (KeyChord{0, Qt::Key_Equal}));
    EXPECT_EQ(zoomIn->keys[1], (KeyChord{0, Qt::Key_Plus}));  // the pad's + as X11 delivers it
    const CommandInfo* exit = FindCommand(4040);
    EXPECT_STREQ(exit->caption, "E&xit");
    EXPECT_STREQ(exit->tooltip, "Exit mode");
    EXPECT_STREQ(FindCommand(4150)->prompt, "Preform batch image conversions");
    EXPECT_STREQ(FindCommand(4101)->caption, "&Vertical Flip");
    EXPECT_STREQ(FindCommand(4033)->caption, "Lock Zoom ");
    // The caption is null here and not empty, so code that builds menus from the rows has to allow
    // for that.
    EXPECT_EQ(FindCommand(4010)->caption, nullptr);  // a key without a menu item
    // The External ids lie in two blocks: 4061 to 4069 are the indexes 0 to 8, and 4080 to 4089 go
    // on with 9 to 18. 4070 lies in the gap and belongs to another command, so subtracting 4061
    // alone would be wrong.
    EXPECT_EQ(ExternalIndexOf(4061), 0);
    EXPECT_EQ(ExternalIndexOf(4069), 8);
    EXPECT_EQ(ExternalIndexOf(4080), 9);
    EXPECT_EQ(ExternalIndexOf(4089), 18);
    EXPECT_EQ(ExternalIndexOf(4070), -1);
}

// A label is read as modifiers followed by exactly one key, joined by "+" or a space. A "+" on its
// own is the key itself and not a separator. Letters have to be capitals and function keys stop
// before F25; anything else gives no key at all instead of a guess.
TEST(CommandTableTest, KeyLabelsAreReadAsTheKeysTheyName) {
    struct Case {
        const char* label;
        std::optional<KeyChord> key;
    };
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
    for (const Case& c : cases) EXPECT_EQ(ParseKeyLabel(c.label), c.key) << c.label;
}

TEST(CommandTableTest, MenuLabelsShowOnlyTheirOwnKeys) {
    // The table is checked when it compiles; these are the rows that once showed keys belonging to
    // Vertical Flip (V), Rotate Right (R) and Save As (S), or to nothing (F).
    for (int id :
         {cmd::RemoveTransparency, cmd::SetToBackground, cmd::FillFromBackground, cmd::ViewTransparencyOnly})
        EXPECT_STREQ(FindCommand(id)->label, "") << id;
    // The rule itself: a label fits when it names one of its row's keys, keypad keys included.
    CommandInfo row = *FindCommand(cmd::ZoomOut);
    EXPECT_TRUE(LabelNamesOwnKey(row));
    // The row is a copy, so the labels and keys set from here on do not touch the table.
    row.label = "R";  // Rotate Right's key
    EXPECT_FALSE(LabelNamesOwnKey(row));
    row.label = "Ctrl+-";  // the right key with a modifier it is not bound with
    EXPECT_FALSE(LabelNamesOwnKey(row));
    // A label that cannot be read as a key does not fit, so a typing error in the table is caught
    // too.
    row.label = "Garbage";
    EXPECT_FALSE(LabelNamesOwnKey(row));
    // The label "+" is read without a modifier, while this key carries the keypad one. The two
    // match because the keypad modifier is left out of the comparison; Ctrl, as tried above, is
    // not.
    row.keys = {KeyChord{Qt::KeypadModifier, Qt::Key_Plus}};
    row.label = "+";
    EXPECT_TRUE(LabelNamesOwnKey(row));
    // An empty label promises no key and so fits a row whatever its keys are.
    row.label = "";
    EXPECT_TRUE(LabelNamesOwnKey(row));
    for (const CommandInfo& command : AllCommands()) EXPECT_TRUE(LabelNamesOwnKey(command)) << command.id;
}

TEST(CommandTableTest, MenuBarOrder) {
    std::vector<std::string> titles;
    for (const MenuInfo& menu : MenuBar()) titles.emplace_back(menu.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Edit", "&View", "&Image", "&Draw", "&Jpeg Transform",
                                                "E&xternal", "&Options", "&Help"}));
    std::vector<int> view;
    // The items are a plain array closed by an End entry, which every menu needs or a walk like
    // this would run past it. Separators are noted as 0, an id that no command has.
    for (const MenuItem* item = MenuBar()[2].items; item->kind != MenuItemKind::End; ++item)
        view.push_back(item->kind == MenuItemKind::Separator ? 0 : item->id);
    EXPECT_EQ(view, (std::vector<int>{59392, 59393, 4035, 4092, 0, 4034, 0, 4031, 4032, 4033, 4030, 4021, 4153,
                                      4154, 4155, 4022, 0, 4000, 4009, 4001, 4002, 4003, 4004, 4160, 4161, 0,
                                      4027, 4183}));
}

// Builds one context per situation and checks only ids whose state matters there. Where a context
// differs from another by a single flag, a changed result can be put down to that flag.
TEST(CommandTableTest, EnablingRulesInTheStatesThatMatter) {
    // The lookup result is used without a null check, so each id listed below must have a row in
    // the table.
    auto enabled = [](int id, const CommandContext& context) {
        return EvaluateCommand(*FindCommand(id), context).enabled;
    };
    // The default context stands for a window with nothing open.
    CommandContext nothing;
    for (int id : {4000, 4002, 4021, 4022, 4030, 4031, 4034, 4094, 57634, 4001, 4157, 57643, 4099, 4050, 57604})
        EXPECT_FALSE(enabled(id, nothing)) << id;
    for (int id : {4040, 57601, 4090, 4150, 57664, 4135, 4010}) EXPECT_TRUE(enabled(id, nothing)) << id;
    EXPECT_FALSE(enabled(57635, nothing));  // Cut has no handler

    CommandContext bookmark;
    bookmark.bookmark = true;
    // A stored bookmark is enough to enable these two even though no file is open.
    EXPECT_TRUE(enabled(4001, bookmark));
    EXPECT_TRUE(enabled(4157, bookmark));
    EXPECT_FALSE(enabled(4028, bookmark));

    CommandContext photo;
    photo.fileShown = photo.viewHasPixels = photo.jpegName = true;
    for (int id : {4000, 4001, 4022, 4099, 4050, 4182, 57604, 4097, 4070, 4156}) EXPECT_TRUE(enabled(id, photo)) << id;
    EXPECT_FALSE(enabled(4105, photo));  // lossless crop needs a selection
    EXPECT_FALSE(enabled(4027, photo));  // no animation
    // Set before the contexts below are copied from photo, so the video, animation, pasted and
    // locked ones all have a selection too.
    photo.selection = true;
    EXPECT_TRUE(enabled(4105, photo));

    // Several of these ids were enabled for the photo above, so their refusal comes from the two
    // fields changed here.
    CommandContext video = photo;
    video.video = true;
    video.jpegName = false;
    for (int id : {4041, 4070, 4073, 4156, 57604, 4097}) EXPECT_FALSE(enabled(id, video)) << id;

    CommandContext animation = photo;
    animation.animationPresent = true;
    // The snapshot is there from the start, so the refusal of 57643 below is due to the running
    // animation alone. Pausing it is then enough to enable the command.
    animation.undoSnapshot = true;
    EXPECT_TRUE(enabled(4027, animation));
    EXPECT_FALSE(enabled(4099, animation));
    EXPECT_FALSE(enabled(57643, animation));  // playing
    animation.animationPaused = true;
    EXPECT_TRUE(enabled(57643, animation));

    CommandContext pasted = photo;
    pasted.pastedImage = true;
    EXPECT_FALSE(enabled(4123, pasted));
    EXPECT_TRUE(enabled(4123, photo));

    CommandContext locked = photo;
    locked.lockZoom = true;
    // The mark follows lockZoom, and the same row stays unchecked for the photo context.
    const CommandState lockState = EvaluateCommand(*FindCommand(4033), locked);
    EXPECT_TRUE(lockState.checkable);
    EXPECT_TRUE(lockState.checked);
    EXPECT_FALSE(EvaluateCommand(*FindCommand(4033), photo).checked);

    CommandContext external;
    // The index counts from 0, so 10 is the eleventh entry, and by the two id blocks 4080 is 9 and
    // 4081 is 10. The neighbour 4080 and the first entry 4061 have to stay off.
    external.externalSet[10] = true;  // "External11"
    EXPECT_TRUE(enabled(4081, external));
    EXPECT_FALSE(enabled(4080, external));
    EXPECT_FALSE(enabled(4061, external));
}

// A gamepad button must reach exactly one table row, or pressing it would send two commands.
TEST(CommandTableTest, JoystickButtonsHaveDistinctBitsAndTheGamepadNames) {
    // Masks are gathered in sets, where a bit used twice would be counted once. A pad mask of 0 or
    // a null name means the button has no gamepad counterpart and is left out.
    std::set<int> joystickBits, padBits;
    std::vector<std::string> padNames;
    for (const JoystickButton& button : JoystickButtons()) {
        joystickBits.insert(button.joystickMask);
        if (button.padMask) padBits.insert(button.padMask);
        if (button.padName) padNames.push_back(button.padName);
    }
    EXPECT_EQ(joystickBits.size(), 16u);
    EXPECT_EQ(padBits.size(), 10u);
    // Names are kept in table order, so this also fixes which button is which; ten names go with
    // the ten pad bits.
    EXPECT_EQ(padNames, (std::vector<std::string>{"A", "B", "X", "Y", "LShoulder", "RShoulder", "Back", "Start",
                                                  "LThumb", "RThumb"}));
    EXPECT_EQ(JoystickButtons()[0].padMask, pad::A);
    EXPECT_EQ(JoystickButtons()[7].padMask, pad::Start);
}

TEST(CommandTableTest, JoystickChoicesAreFoundByTheirStoredId) {
    ASSERT_EQ(JoystickChoices().size(), 20u);
    EXPECT_STREQ(JoystickChoices()[0].item, "Default");
    // The item text is the long one offered for choice, while buttonName is a shorter form of the
    // same action.
    const JoystickChoice* escape = FindJoystickChoice(4040);
    ASSERT_NE(escape, nullptr);
    EXPECT_STREQ(escape->item, "Escape out of the current view");
    EXPECT_STREQ(escape->buttonName, "Escape out");
    EXPECT_STREQ(FindJoystickChoice(4057)->buttonName, "Jpeg Vertical Flip");
    EXPECT_STREQ(FindJoystickChoice(5000)->item, "Nothing");
    // Having a row in the command table is not enough: 4028 and 4061 are commands but no joystick
    // choices. 3999 and 5001 lie just outside the ids in use.
    for (int id : {0, 4028, 4061, 3999, 5001}) EXPECT_EQ(FindJoystickChoice(id), nullptr) << id;
}

// The text is a list of description and pattern pairs separated by "|" and closed by "||". A
// description that already shows its pattern in brackets is kept as it is; otherwise the pattern
// is added, with its semicolons turned into spaces as Qt expects. Two entries share *.webp, so
// only text and position tell them apart.
TEST(FileDialogRulesTest, FiltersKeepTheirOrder) {
    const std::string save = "Google Webp (*.webp)|*.webp|Google Lossless Webp (*.webp)|*.webp|Portable Network "
                             "Graphics (*.png)|*.png||";
    EXPECT_EQ(QtFiltersFromPipeText(save),
              (std::vector<std::string>{"Google Webp (*.webp)", "Google Lossless Webp (*.webp)",
                                        "Portable Network Graphics (*.png)"}));
    EXPECT_EQ(QtFiltersFromPipeText("Supported Image Files|*.webp;*.jpg||"),
              (std::vector<std::string>{"Supported Image Files (*.webp *.jpg)"}));
}

// The suggested name loses the folder and the last extension only, so "a.b.jpg" gives "a.b". A dot
// in a folder name does not count, and a file in the root keeps "/" as its folder instead of an
// empty text.
TEST(FileDialogRulesTest, SaveDialogStart) {
    EXPECT_EQ(SaveInitialName("/home/u/pics/a.b.jpg"), "a.b");
    EXPECT_EQ(SaveInitialName("/home/u/pics/noext"), "noext");
    EXPECT_EQ(SaveInitialName("/home/u.d/pics"), "pics");
    EXPECT_EQ(SaveStartFolder("/home/u/pics/a.jpg"), "/home/u/pics");
    EXPECT_EQ(SaveStartFolder("/a.jpg"), "/");
    // Only the end of the name counts, in any case of letters: "a.lst.png" is not a list.
    EXPECT_TRUE(IsImageListPath("/x/A.LST"));
    EXPECT_FALSE(IsImageListPath("/x/a.lst.png"));
    EXPECT_TRUE(IsJpegName("/x/a.jpeg"));
    EXPECT_TRUE(IsJpegName("/x/a.JPG"));
    EXPECT_FALSE(IsJpegName("/x/a.jpe"));
}

TEST(RecentFilesTest, NewestFirstAtMostEight) {
    RecentFileList list;
    // Ten files go in and the list keeps eight, so 1 and 2, the oldest, have dropped out and 10
    // stands first.
    for (int i = 1; i <= 10; ++i) list.Add("/p/" + std::to_string(i) + ".jpg");
    std::vector<std::string> expected;
    for (int i = 10; i >= 3; --i) expected.push_back("/p/" + std::to_string(i) + ".jpg");
    EXPECT_EQ(list.Entries(), expected);
    // Adding a known path moves it to the front, which gives 5, 10, 9, 8, 7, 6, 4, 3: still eight
    // entries, and nothing is pushed out.
    list.Add("/p/5.jpg");  // moves up, no duplicate
    EXPECT_EQ(list.Entries().front(), "/p/5.jpg");
    EXPECT_EQ(list.Entries().size(), 8u);
    EXPECT_EQ(std::count(list.Entries().begin(), list.Entries().end(), "/p/5.jpg"), 1);
}

TEST(RecentFilesTest, StoredAndCleared) {
    test::PrivateSettings settings;
    RecentFileList list;
    list.Add("/p/a.jpg");
    list.Add("/p/b.jpg");
    ASSERT_TRUE(list.Write());
    // A second list is used so that the entries can only have come from the store.
    RecentFileList again;
    again.Read();
    EXPECT_EQ(again.Entries(), (std::vector<std::string>{"/p/b.jpg", "/p/a.jpg"}));
    // File1 is the newest entry, so the numbering in the store follows the order of the list.
    EXPECT_EQ(ReadSettingText(kRecentFilesKey, "File1", kPathTextCapacity, ""), "/p/b.jpg");
    ASSERT_TRUE(DeleteStoredRecentFiles());
    // Deleting affects the store only. The list in memory has to be read again, and that read
    // replaces its old entries instead of adding to them.
    again.Read();
    EXPECT_TRUE(again.Entries().empty());
}

TEST(RecentFilesTest, DisplayNamesAreShortened) {
    EXPECT_EQ(RecentFileList::DisplayName("/p/short.jpg"), "/p/short.jpg");
    const std::string longPath = "/home/someone/pictures/2024/holiday/beach.jpg";
    const std::string shown = RecentFileList::DisplayName(longPath);
    EXPECT_LE(shown.size(), 30u);
    // Whole folders are dropped from the front and replaced by "...". The result has 27
    // characters; keeping "/pictures" as well would make 36, over the limit of 30.
    EXPECT_EQ(shown, "/.../2024/holiday/beach.jpg");
    const std::string longName = "/p/" + std::string(40, 'n') + ".jpg";
    // The file name itself is not cut. With 44 characters it is shown alone, without a folder, so
    // callers cannot count on 30 as a firm upper limit.
    EXPECT_EQ(RecentFileList::DisplayName(longName), std::string(40, 'n') + ".jpg");
}

TEST(BookmarkTest, StoredAsLastBookmark) {
    test::PrivateSettings settings;
    EXPECT_EQ(ReadBookmark(), "");
    ASSERT_TRUE(WriteBookmark("/p/a.jpg"));
    EXPECT_EQ(ReadSettingText("LastBookmark", kPathTextCapacity, ""), "/p/a.jpg");
    // Writing an empty path clears the bookmark: it then reads the same as one that was never set.
    ASSERT_TRUE(WriteBookmark(""));
    EXPECT_EQ(ReadBookmark(), "");
}

}  // namespace
}  // namespace brivel
