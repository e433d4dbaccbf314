// The joystick's decisions as tables: the button table built from the stored values, and what one
// turn sends for a reading of a pad or a classic joystick.
#include "CommandTable.h"
#include "JoystickMapping.h"
#include "JoystickTurn.h"
#include "SettingsStore.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace brivel {
namespace {

// Drops the masks so the commands of a whole table can be compared as one vector. They come out in
// slot order, button 1 first.
std::vector<Cmd> Commands(const JoystickButtonTable& table) {
    std::vector<Cmd> commands;
    for (const ButtonCommand& button : table) commands.push_back(button.command);
    return commands;
}

// Passing {} sets every stored value to 0, which lies outside 4000 to 5000 and so counts as
// absent. Both kinds of joystick must then get the same commands and differ only in their masks.
TEST(JoystickButtonTable, AbsentValuesGetTheBuiltInCommandsAmongTheFirstTen) {
    const JoystickButtonTable pad = BuildJoystickButtonTable({}, JoystickKind::Pad);
    constexpr Cmd kNone = Cmd::NoCommand;
    // One entry per button slot, button 1 at index 0. Buttons 5 and 6 share their commands with 7
    // and 8, so on a pad the shoulders and back/start do the same thing.
    const std::vector<Cmd> builtIn = {Cmd::Previous,
                                      Cmd::NextImage,
                                      Cmd::ZoomIn,
                                      Cmd::ZoomOut,
                                      Cmd::PaddlePrevious,
                                      Cmd::PaddleNext,
                                      Cmd::PaddlePrevious,
                                      Cmd::PaddleNext,
                                      Cmd::Exit,
                                      Cmd::Fullscreen,
                                      kNone,
                                      kNone,
                                      kNone,
                                      kNone,
                                      kNone,
                                      kNone};
    // Comparing whole vectors also fixes the table at sixteen slots, which the loop below needs to
    // stay inside padMasks.
    EXPECT_EQ(Commands(pad), builtIn);
    // A, B, X, Y, the shoulders, back, start, the thumb buttons; no pad button 11 .. 16.
    const std::vector<std::uint16_t> padMasks = {
        0x1000, 0x2000, 0x4000, 0x8000, 0x0100, 0x0200, 0x0020, 0x0010, 0x0040, 0x0080, 0, 0, 0, 0, 0, 0};
    const JoystickButtonTable classic = BuildJoystickButtonTable({}, JoystickKind::Classic);
    EXPECT_EQ(Commands(classic), builtIn);
    for (std::size_t i = 0; i < kButtonSlots; ++i) {
        // A zero mask matches no bit of a button word, so a pad never sends the command in slots
        // 11 to 16, whatever is stored there.
        EXPECT_EQ(pad[i].mask, padMasks[i]) << "button " << i + 1;
        // Classic buttons follow bit order: button 1 is 0x0001, button 12 is 0x0800 and button 16
        // is 0x8000.
        EXPECT_EQ(classic[i].mask, 1u << i) << "button " << i + 1;
    }
}

// One stored value and the command its slot must end up with; all other slots are left at 0.
struct StoredCase {
    std::size_t button;  // 1-based
    std::int32_t stored;
    Cmd command;
};

class StoredButtonValue : public ::testing::TestWithParam<StoredCase> {};

// Both ends of the range count. A value outside it leaves the slot's built-in command in place,
// which is ZoomIn for button 3 and NoCommand for button 12.
TEST_P(StoredButtonValue, OnlyValuesFrom4000To5000Count) {
    const StoredCase& c = GetParam();
    StoredJoystickButtons stored{};
    stored[c.button - 1] = c.stored;
    EXPECT_EQ(BuildJoystickButtonTable(stored, JoystickKind::Classic)[c.button - 1].command, c.command);
}

// 3999 and 5001 sit one step outside the range, and -4100 shows that the sign is not dropped. 5000
// gives Cmd::Nothing, which replaces a built-in command, unlike an absent value.
INSTANTIATE_TEST_SUITE_P(Values, StoredButtonValue,
                         ::testing::Values(StoredCase{3, 5000, Cmd::Nothing},  // does nothing, on purpose
                                           StoredCase{3, 3999, Cmd::ZoomIn}, StoredCase{3, 5001, Cmd::ZoomIn},
                                           StoredCase{3, 4000, Cmd::First}, StoredCase{3, -4100, Cmd::ZoomIn},
                                           StoredCase{1, 4100, Cmd::RotateRight},
                                           StoredCase{12, 4050, Cmd::JpegRotate90},
                                           StoredCase{12, 3999, Cmd::NoCommand},
                                           StoredCase{16, 5000, Cmd::Nothing}));

// The stored names count from 1 and the array from 0, so JoyButton16 lands in stored[15].
TEST(JoystickButtonTable, ReadsTheSixteenStoredValuesAndTheJoystickNumber) {
    test::PrivateSettings settings;
    ASSERT_TRUE(WriteSettingInt("JoyButton3", 4100));
    ASSERT_TRUE(WriteSettingInt("JoyButton16", 4050));
    const StoredJoystickButtons stored = ReadStoredJoystickButtons();
    EXPECT_EQ(stored[2], 4100);
    EXPECT_EQ(stored[15], 4050);
    // A value that was never written reads as 0, which the table builder treats as absent.
    EXPECT_EQ(stored[0], 0);
    // Of the numbers tried here only 2 selects the second joystick; zero, negative and larger ones
    // fall back to index 0.
    for (int id : {0, 1, 3, -1}) EXPECT_EQ(ClassicJoystickIndex(id), 0) << id;
    EXPECT_EQ(ClassicJoystickIndex(2), 1);
}

// ---- One turn ----

struct TurnCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    JoystickKind kind;
    bool enabled;
    // When false the turn gets nullopt, and the reading given in the case is ignored.
    bool readable;
    // The button word of the turn before. A button counts as pressed only if its bit is set now
    // and clear here.
    std::uint16_t previous;
    ControllerReading reading;
    std::vector<Cmd> commands;
    // The word to carry into the next turn. It stays unchanged when switched off or unreadable, so
    // a button held across the gap does not count as a new press.
    std::uint16_t previousAfter;
    JoystickWait wait;
};

// Leaves the sticks at their defaults, so the button cases also rely on those defaults sending no
// scroll command.
ControllerReading PadButtons(std::uint16_t buttons) {
    ControllerReading reading;
    reading.buttons = buttons;
    return reading;
}

// Up is positive on both sticks. A stick pushed fully up is 32768, one more than a signed 16-bit
// value holds, hence int.
ControllerReading PadSticks(int leftX, int leftY, int rightX, int rightY) {
    ControllerReading reading;
    reading.leftX = leftX;
    reading.leftY = leftY;
    reading.rightX = rightX;
    reading.rightY = rightY;
    return reading;
}

// Positions run from 0 to 0xFFFF with 0x8000 in the middle, and y grows downwards, the reverse of
// the pad sticks.
ControllerReading Classic(std::uint16_t buttons, int x, int y) {
    ControllerReading reading;
    reading.buttons = buttons;
    reading.x = x;
    reading.y = y;
    return reading;
}

// Test names say which case it is; the bytes of the case say nothing.
void PrintTo(const TurnCase& c, std::ostream* out) {
    *out << c.name;
}
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StoredCase.
void PrintTo(const StoredCase& c, std::ostream* out) {
    *out << "button " << c.button << " = " << c.stored;
}

constexpr auto Pad = JoystickKind::Pad;
constexpr auto Cls = JoystickKind::Classic;
// Turn is expected after a reading was handled, Pause when the joystick is switched off or could
// not be read.
constexpr auto Turn = JoystickWait::Turn;
constexpr auto Pause = JoystickWait::Pause;

class JoystickTurnTable : public ::testing::TestWithParam<TurnCase> {};

// Every case shares the three stored values below, so changing one can alter several expected
// results. The other buttons keep their built-in commands.
TEST_P(JoystickTurnTable, SendsAndWaits) {
    const TurnCase& c = GetParam();
    StoredJoystickButtons stored{};
    // Cmd::Nothing is still sent, whereas a slot with NoCommand, such as classic button 16, sends
    // nothing at all.
    stored[1] = 5000;   // B does nothing
    stored[10] = 4100;  // button 11: classic joysticks only
    // Gives RotateLeft. With 0x0400 held before and 0x0C00 read now, only 0x0800 is new, so button
    // 12 fires and button 11 does not.
    stored[11] = 4099;  // button 12
    const JoystickButtonTable table = BuildJoystickButtonTable(stored, c.kind);
    const auto reading = c.readable ? std::optional<ControllerReading>(c.reading) : std::nullopt;
    const JoystickTurnResult turn = DecideJoystickTurn(c.enabled, c.kind, table, c.previous, reading);
    // Order matters in this comparison: buttons by number, then the D-pad, then the sticks.
    EXPECT_EQ(turn.commands, c.commands);
    EXPECT_EQ(turn.previousButtons, c.previousAfter);
    EXPECT_EQ(turn.wait, c.wait);
}

// Buttons fire once per press: 0x5000 after 0x1000 leaves 0x4000, so only X sends. The D-pad and
// sticks send again on every turn while held. The limits belong to the dead zone: a pad stick at
// 6400 is still, at 6401 it scrolls; a classic axis rests from 0x4000 to 0xC000 and scrolls at
// 0x3FFF or 0xC001. Back is button 7 and start button 8, so 0x00F0 sends back's command first
// although start has the lower bit.
INSTANTIATE_TEST_SUITE_P(
    Readings, JoystickTurnTable,
    ::testing::Values(
        TurnCase{"pad_press_a", Pad, true, true, 0, PadButtons(0x1000), {Cmd::Previous}, 0x1000, Turn},
        TurnCase{"pad_hold_a", Pad, true, true, 0x1000, PadButtons(0x1000), {}, 0x1000, Turn},
        TurnCase{"pad_release", Pad, true, true, 0x1000, PadButtons(0), {}, 0, Turn},
        TurnCase{
            "pad_a_held_x_pressed", Pad, true, true, 0x1000, PadButtons(0x5000), {Cmd::ZoomIn}, 0x5000, Turn},
        TurnCase{"pad_start_back_thumbs_in_button_order",
                 Pad,
                 true,
                 true,
                 0,
                 PadButtons(0x00F0),
                 {Cmd::PaddlePrevious, Cmd::PaddleNext, Cmd::Exit, Cmd::Fullscreen},
                 0x00F0,
                 Turn},
        TurnCase{
            "pad_b_mapped_to_nothing", Pad, true, true, 0, PadButtons(0x2000), {Cmd::Nothing}, 0x2000, Turn},
        // A pad has no button 11: the bit of classic button 11 means nothing on a pad.
        TurnCase{"pad_no_button_11", Pad, true, true, 0, PadButtons(0x0400), {}, 0x0400, Turn},
        TurnCase{"pad_dpad_repeats_while_held",
                 Pad,
                 true,
                 true,
                 0x0004,
                 PadButtons(0x0004),
                 {Cmd::ScrollLeft},
                 0x0004,
                 Turn},
        TurnCase{"pad_dpad_all_four_in_order",
                 Pad,
                 true,
                 true,
                 0,
                 PadButtons(0x000F),
                 {Cmd::ScrollLeft, Cmd::ScrollRight, Cmd::ScrollUp, Cmd::ScrollDown},
                 0x000F,
                 Turn},
        TurnCase{
            "stick_inside_dead_zone", Pad, true, true, 0, PadSticks(-6400, 6400, 6400, -6400), {}, 0, Turn},
        TurnCase{"stick_just_outside",
                 Pad,
                 true,
                 true,
                 0,
                 PadSticks(-6401, 6401, 6401, -6401),
                 {Cmd::ScrollLeft, Cmd::ScrollUp, Cmd::ScrollRight, Cmd::ScrollDown},
                 0,
                 Turn},
        TurnCase{"stick_full_up_after_negation",
                 Pad,
                 true,
                 true,
                 0,
                 PadSticks(0, 32768, 0, -32767),
                 {Cmd::ScrollUp, Cmd::ScrollDown},
                 0,
                 Turn},
        TurnCase{"dpad_before_sticks",
                 Pad,
                 true,
                 true,
                 0,
                 [] {
                     // Needs a stick and a button word together, which neither helper sets. Left
                     // stick fully right plus D-pad down must give ScrollDown first, then
                     // ScrollRight.
                     ControllerReading r = PadSticks(32767, 0, 0, 0);
                     r.buttons = 0x0002;
                     return r;
                 }(),
                 {Cmd::ScrollDown, Cmd::ScrollRight},
                 0x0002,
                 Turn},
        TurnCase{"switched_off", Pad, false, true, 0x1000, PadButtons(0x2000), {}, 0x1000, Pause},
        TurnCase{"unreadable", Pad, true, false, 0x1000, PadButtons(0), {}, 0x1000, Pause},
        TurnCase{"classic_button_1",
                 Cls,
                 true,
                 true,
                 0,
                 Classic(0x0001, 0x8000, 0x8000),
                 {Cmd::Previous},
                 0x0001,
                 Turn},
        TurnCase{"classic_buttons_11_12",
                 Cls,
                 true,
                 true,
                 0x0400,
                 Classic(0x0C00, 0x8000, 0x8000),
                 {Cmd::RotateLeft},
                 0x0C00,
                 Turn},
        TurnCase{"classic_button_16_unmapped",
                 Cls,
                 true,
                 true,
                 0,
                 Classic(0x8000, 0x8000, 0x8000),
                 {},
                 0x8000,
                 Turn},
        TurnCase{"classic_edges_are_centre", Cls, true, true, 0, Classic(0, 0x4000, 0xC000), {}, 0, Turn},
        TurnCase{"classic_left_up",
                 Cls,
                 true,
                 true,
                 0,
                 Classic(0, 0x3FFF, 0),
                 {Cmd::ScrollLeft, Cmd::ScrollUp},
                 0,
                 Turn},
        TurnCase{"classic_right_down",
                 Cls,
                 true,
                 true,
                 0,
                 Classic(0, 0xC001, 0xFFFF),
                 {Cmd::ScrollRight, Cmd::ScrollDown},
                 0,
                 Turn},
        TurnCase{"classic_unreadable", Cls, true, false, 0x0003, Classic(0, 0, 0), {}, 0x0003, Pause}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brivel
