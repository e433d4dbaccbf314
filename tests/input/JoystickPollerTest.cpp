// The joystick thread with a scripted device, and the SDL devices driven by SDL's virtual joysticks:
// a pad assembled into the pad button word with up made positive, a classic joystick, a pad unplugged
// and plugged in again.
#include "CommandTable.h"
#include "JoystickDevice.h"
#include "JoystickPoller.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace brivel {
namespace {

using namespace std::chrono_literals;

// Readings handed out in order; the last one repeats. Counts its reads and where it was made and freed.
class ScriptedDevice : public JoystickDevice {
public:
    struct Log {
        std::mutex mutex;
        int reads = 0;
        std::thread::id openedOn, closedOn;
    };
    ScriptedDevice(JoystickKind kind, std::deque<std::optional<ControllerReading>> script, Log& log)
        : kind_(kind), script_(std::move(script)), log_(log) {
        std::lock_guard guard(log_.mutex);
        log_.openedOn = std::this_thread::get_id();
    }
    ~ScriptedDevice() override {
        std::lock_guard guard(log_.mutex);
        log_.closedOn = std::this_thread::get_id();
    }
    JoystickKind Kind() const override { return kind_; }
    std::optional<ControllerReading> Read() override {
        {
            std::lock_guard guard(log_.mutex);
            ++log_.reads;
        }
        if (script_.size() > 1) {
            auto reading = script_.front();
            script_.pop_front();
            return reading;
        }
        return script_.front();
    }

private:
    JoystickKind kind_;
    std::deque<std::optional<ControllerReading>> script_;
    Log& log_;
};

// What the thread sent, with a wait for a given count.
class Sink {
public:
    void Send(Cmd command) {
        std::lock_guard guard(mutex_);
        commands_.push_back(command);
        changed_.notify_all();
    }
    std::vector<Cmd> WaitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 10s, [&] { return commands_.size() >= count; });
        return commands_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Cmd> commands_;
};

ControllerReading Buttons(std::uint16_t word) {
    ControllerReading reading;
    reading.buttons = word;
    return reading;
}

TEST(JoystickPoller, SendsPressEdgesWithTheStoredMappingAndOpensAndClosesOnItsThread) {
    ScriptedDevice::Log log;
    Sink sink;
    std::atomic<bool> enabled{true};
    StoredJoystickButtons stored{};
    stored[1] = 4100;  // B rotates
    // B pressed for three turns, released, A pressed for good; an unreadable turn in between.
    std::deque<std::optional<ControllerReading>> script = {Buttons(0x2000), Buttons(0x2000), Buttons(0x2000),
                                                           std::nullopt,    Buttons(0),      Buttons(0x1000)};
    const auto caller = std::this_thread::get_id();
    {
        JoystickPoller poller(
            [&] { return std::make_unique<ScriptedDevice>(JoystickKind::Pad, script, log); }, stored, enabled,
            [&](Cmd command) { sink.Send(command); }, JoystickTiming{1ms, 1ms});
        EXPECT_EQ(sink.WaitFor(2), (std::vector<Cmd>{Cmd::RotateRight, Cmd::Previous}));
    }
    std::lock_guard guard(log.mutex);
    EXPECT_NE(log.openedOn, caller);
    EXPECT_EQ(log.openedOn, log.closedOn);
}

TEST(JoystickPoller, SwitchedOffItReadsNothingAndStopEndsEvenTheLongestWait) {
    ScriptedDevice::Log log;
    Sink sink;
    std::atomic<bool> enabled{false};
    {
        // An hour between turns: only a wait that stopping interrupts lets this block end (a wait that
        // ignored the stop request would hang the test until ctest's timeout).
        JoystickPoller poller(
            [&] {
                return std::make_unique<ScriptedDevice>(JoystickKind::Pad,
                                                        std::deque{std::optional(Buttons(0x1000))}, log);
            },
            {}, enabled, [&](Cmd command) { sink.Send(command); }, JoystickTiming{1ms, 1h});
        std::this_thread::sleep_for(20ms);
    }
    std::lock_guard guard(log.mutex);
    EXPECT_EQ(log.reads, 0);
    EXPECT_TRUE(sink.WaitFor(0).empty());
}

// ---- SDL's virtual joysticks ----

class SdlVirtualJoystick : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    void TearDown() override {
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
        SDL_Quit();
    }
    // A pad with the standard controls; returns its device index.
    static int AttachPad() {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "virtual pad";
        return SDL_JoystickAttachVirtualEx(&desc);
    }
    // The device's joystick as the test drives it (SDL opens a device once and counts its users).
    static SDL_Joystick* Drive(int index) { return SDL_JoystickOpen(index); }
};

TEST_F(SdlVirtualJoystick, APadReadsInThePadLayoutWithUpPositive) {
    const int index = AttachPad();
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = Drive(index);
    ASSERT_NE(pad, nullptr);
    auto device = OpenJoystickDevice(0);
    ASSERT_EQ(device->Kind(), JoystickKind::Pad);

    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768);  // SDL: all the way up
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY, 32767);  // all the way down
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -20000);
    auto reading = device->Read();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->buttons, pad::A | pad::Start | pad::DpadLeft);
    EXPECT_EQ(reading->leftY, 32768);
    EXPECT_EQ(reading->rightY, -32767);
    EXPECT_EQ(reading->leftX, -20000);

    // Unplugged: unreadable, and the same device index is tried again until a pad is back.
    SDL_JoystickClose(pad);
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    EXPECT_FALSE(device->Read());
    const int again = AttachPad();
    ASSERT_EQ(again, index);
    pad = Drive(again);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_Y, 1);
    reading = device->Read();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->buttons, pad::Y);
    device.reset();
    SDL_JoystickClose(pad);
}

TEST_F(SdlVirtualJoystick, AClassicJoystickReadsButtonBitsAndPositions) {
    const int first = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 16, 0);
    const int second = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 16, 0);
    ASSERT_GE(second, 0) << SDL_GetError();
    ASSERT_FALSE(SDL_IsGameController(first));
    SDL_Joystick* stick = Drive(second);
    SDL_JoystickSetVirtualButton(stick, 0, 1);
    SDL_JoystickSetVirtualButton(stick, 11, 1);
    SDL_JoystickSetVirtualAxis(stick, 0, -32768);
    SDL_JoystickSetVirtualAxis(stick, 1, 32767);

    auto device = OpenJoystickDevice(1);  // "JoyID" 2: the second joystick
    ASSERT_EQ(device->Kind(), JoystickKind::Classic);
    const auto reading = device->Read();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->buttons, 0x0801);
    EXPECT_EQ(reading->x, 0);       // far left
    EXPECT_EQ(reading->y, 0xFFFF);  // far down
    device.reset();
    SDL_JoystickClose(stick);

    EXPECT_FALSE(OpenJoystickDevice(5)->Read());  // no sixth joystick
}

TEST_F(SdlVirtualJoystick, APadIsPreferredToAClassicJoystick) {
    ASSERT_GE(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0), 0);
    ASSERT_GE(AttachPad(), 0);
    EXPECT_EQ(OpenJoystickDevice(0)->Kind(), JoystickKind::Pad);
}

TEST_F(SdlVirtualJoystick, NoDeviceAtAllNeverReads) {
    EXPECT_FALSE(OpenJoystickDevice(0)->Read());
}

}  // namespace
}  // namespace brivel
