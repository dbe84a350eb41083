// The Joystick object on SDL's virtual joystick: axes with the dead zone, the buttons of the
// device format, force effects on its rumble motors, and the shared device's lifetime.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <vector>

#include "common/fake_clock.h"
#include "support/joystick.h"

namespace {

struct Rumble {
    uint16_t low, high;
};
// SDL's callback is a plain function and its user pointer goes unused here, so the recorded
// strengths live in a global, oldest first. SetUp empties it, so back() in a test is the latest
// command of that test.
std::vector<Rumble> rumbles;

int SDLCALL RecordRumble(void*, Uint16 low, Uint16 high) {
    rumbles.push_back({low, high});
    return 0;
}

// A virtual stick with six axes and eight buttons, attached while the object lives.
class VirtualStick {
public:
    VirtualStick() {
        SDL_InitSubSystem(SDL_INIT_JOYSTICK);
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = 6;
        desc.nbuttons = 8;
        desc.name = "virtual stick";
        desc.Rumble = RecordRumble;
        // A failed attach gives a negative index; the handle then stays null, and SetUp turns
        // either into a test failure, since a constructor cannot use ASSERT.
        index = SDL_JoystickAttachVirtualEx(&desc);
        if (index >= 0) handle = SDL_JoystickOpen(index);
    }
    ~VirtualStick() {
        if (handle) SDL_JoystickClose(handle);
        Detach();
    }
    // Takes away all virtual joysticks, not just this one. A second call does nothing because
    // index is already -1, so a test may unplug the stick early and the destructor can still call
    // this.
    void Detach() {
        if (index < 0) return;
        // Counts down because detaching a device moves the later ones to lower indexes.
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
        index = -1;
        SDL_JoystickUpdate();
    }
    // SDL applies a virtual value at its next joystick update. The tests request none between
    // setting and reading, so they also check that the getters see fresh state.
    void Axis(int axis, int16_t value) { SDL_JoystickSetVirtualAxis(handle, axis, value); }
    void Button(int button, bool down) { SDL_JoystickSetVirtualButton(handle, button, down ? 1 : 0); }

    int index = -1;
    SDL_Joystick* handle = nullptr;
};

class JoystickTest : public testing::Test {
protected:
    void SetUp() override {
        rumbles.clear();
        ASSERT_GE(stick.index, 0) << SDL_GetError();
        ASSERT_NE(stick.handle, nullptr) << SDL_GetError();
    }
    // A fixture member is built before the test body and destroyed after it, so the stick outlasts
    // the Joystick objects local to a test.
    VirtualStick stick;
};

// Uses no fixture, so no virtual stick is attached, and a machine with a real one skips the test.
TEST(JoystickAbsent, NoJoystickLeavesTheCodeAndAnswersZero) {
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "this machine has a joystick";
    Joystick joystick;
    EXPECT_EQ(joystick.errorCode, JOYSTICK_INIT_FAILED);
    EXPECT_STREQ(joystick.GetErrorString(), "Unable to initialize joystick object.");
    EXPECT_FALSE(joystick.IsJoystickReady());
    EXPECT_EQ(joystick.GetJoystickAxisX(), 0.0f);
    EXPECT_EQ(joystick.GetJoystickButtons(), 0u);
    EXPECT_EQ(joystick.GetJoystickButtonCount(), 0);
    EXPECT_FALSE(joystick.HasForceFeedback());
    ForceEffectParams params;
    params.magnitude = 1.0f;
    EXPECT_EQ(joystick.CreateForceEffect(params), nullptr);
}

TEST_F(JoystickTest, AxesWithTheDeadZone) {
    Joystick joystick(42);
    ASSERT_TRUE(joystick.IsJoystickReady()) << joystick.GetErrorString();
    EXPECT_STREQ(joystick.GetErrorString(), "No errors have occured.");
    EXPECT_EQ(joystick.userValue, 42);
    struct Case {
        int16_t raw;
        float expected;
    } cases[] = {
        {32767, 1.0f}, {-32768, -1.0f},
        {0, 0.0f},     {3000, 0.0f},  // inside the dead zone of a tenth of the travel
        {-3200, 0.0f}, {16384, float((16384 / 32767.0 - 0.1) / 0.9)},
    };
    // Axis 1 moves the opposite way at the same time, so a mix-up of X and Y would show. The
    // halving happens in int, so -32768 becomes 16384 and fits. For 16384 the expected value is
    // (0.5 - 0.1) / 0.9, about 0.444: the travel beyond the dead zone is stretched back to the
    // full range.
    for (const Case& c : cases) {
        stick.Axis(0, c.raw);
        stick.Axis(1, int16_t(-c.raw / 2));
        EXPECT_NEAR(joystick.GetJoystickAxisX(), c.expected, 1.0f / 8192) << c.raw;
    }
    stick.Axis(1, 32767);
    EXPECT_NEAR(joystick.GetJoystickAxisY(), 1.0f, 1e-6);
    // The device format carries X and Y only.
    stick.Axis(2, 32767);
    stick.Axis(3, 32767);
    EXPECT_EQ(joystick.GetJoystickAxisZ(), 0.0f);
    EXPECT_EQ(joystick.GetJoystickAxisRx(), 0.0f);
}

TEST_F(JoystickTest, ButtonsOfTheDeviceFormat) {
    Joystick joystick;
    ASSERT_TRUE(joystick.IsJoystickReady());
    // The count comes from the device, all eight, although the state below covers only the first
    // four.
    EXPECT_EQ(joystick.GetJoystickButtonCount(), 8);
    stick.Button(1, true);
    stick.Button(3, true);
    stick.Button(6, true);  // beyond the four buttons the format reads
    // Button n is bit n: buttons 1 and 3 give 2 + 8 = 10.
    EXPECT_EQ(joystick.GetJoystickButtons(), 0b1010u);
    // The argument is a mask, not a button number: 0b0101 asks for buttons 0 and 2, neither of
    // which is held.
    EXPECT_TRUE(joystick.IsJoystickButtonDown(0b0010));
    EXPECT_FALSE(joystick.IsJoystickButtonDown(0b0101));
    stick.Button(1, false);
    EXPECT_EQ(joystick.GetJoystickButtons(), 0b1000u);
}

TEST(ForceEffectDescription, UnitsOfTheDevice) {
    ForceEffectParams p;
    p.kind = FORCE_PERIODIC;
    p.waveform = FORCE_TRIANGLE;
    p.frequency = 50.0f;
    p.magnitude = 0.5f;
    p.duration = 1.5f;
    p.direction = 0.0f;
    platform::JoystickEffectDesc d = MakeForceEffectDescription(p);
    EXPECT_EQ(d.kind, platform::JOYSTICK_EFFECT_PERIODIC);
    EXPECT_EQ(d.waveform, platform::JOYSTICK_WAVE_TRIANGLE);
    // One period at 50 Hz is 1/50 s, or 20000 microseconds.
    EXPECT_EQ(d.periodUs, 20000u);
    // Hundredths of a degree, turned by half a circle: 0 becomes 180 degrees, and 90 below becomes
    // 270.
    EXPECT_EQ(d.direction[0], 18000);
    EXPECT_EQ(d.direction[1], 0);
    // Full strength is 10000 units, so 0.5 gives 5000.
    EXPECT_EQ(d.magnitude, 5000);
    EXPECT_EQ(d.durationUs, 1500000u);
    EXPECT_EQ(d.gain, 10000u);
    EXPECT_EQ(d.axisCount, 2);
    p.direction = 90.0f;
    EXPECT_EQ(MakeForceEffectDescription(p).direction[0], 27000);
}

TEST_F(JoystickTest, EffectsDriveTheRumbleMotors) {
    FakeClock clock;
    Joystick joystick;
    ASSERT_TRUE(joystick.HasForceFeedback());
    ForceEffectParams p;
    p.kind = FORCE_PERIODIC;
    p.frequency = 50.0f;
    p.magnitude = 0.5f;
    p.duration = 30.0f;
    std::unique_ptr<ForceEffect> effect(joystick.CreateForceEffect(p));
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(effect->IsPlaying());
    effect->Start();
    EXPECT_TRUE(effect->IsPlaying());
    ASSERT_FALSE(rumbles.empty());
    // Half of the 16-bit motor range is 32767.5, so either rounding passes. Both motors get the
    // same strength.
    EXPECT_NEAR(rumbles.back().low, 32768, 1);
    EXPECT_NEAR(rumbles.back().high, 32768, 1);
    effect->Stop();
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_EQ(rumbles.back().low, 0);

    effect->Start();
    // The 30 second effect is still playing at 29 seconds and over at 31, without any real
    // waiting.
    clock.AdvanceMs(29000);
    EXPECT_TRUE(effect->IsPlaying());
    clock.AdvanceMs(2000);
    EXPECT_FALSE(effect->IsPlaying()) << "an effect played once ends after its duration";

    ForceEffectParams noPeriod = p;
    // A periodic effect with zero frequency has no finite period, so creation is refused with
    // null.
    noPeriod.frequency = 0.0f;
    EXPECT_EQ(joystick.CreateForceEffect(noPeriod), nullptr);
}

TEST_F(JoystickTest, ASecondJoystickLeavesTheFirstWorking) {
    auto first = std::make_unique<Joystick>();
    ASSERT_TRUE(first->IsJoystickReady());
    {
        Joystick second;
        EXPECT_TRUE(second.IsJoystickReady());
        EXPECT_EQ(second.device, first->device);
        // Both objects hold the same device, and its user count decides how long it lives: 2 here,
        // 1 once the inner scope ends.
        EXPECT_EQ(first->device->users, 2);
    }
    stick.Axis(0, 32767);
    EXPECT_TRUE(first->IsJoystickReady());
    EXPECT_NEAR(first->GetJoystickAxisX(), 1.0f, 1e-6) << "the shared device outlives the second joystick";
    EXPECT_EQ(first->device->users, 1);

    ForceEffectParams p;
    p.magnitude = 1.0f;
    p.duration = 10.0f;
    std::unique_ptr<ForceEffect> effect(first->CreateForceEffect(p));
    ASSERT_NE(effect, nullptr);
    // The effect is deliberately kept longer than the joystick that created it.
    first.reset();
    // The device has gone with the last joystick; the effect stays harmless.
    effect->Start();
    EXPECT_FALSE(effect->IsPlaying());

    Joystick again;
    EXPECT_TRUE(again.IsJoystickReady()) << "the next joystick opens the device afresh";
}

TEST_F(JoystickTest, AnUnpluggedStickKeepsItsLastValues) {
    Joystick joystick;
    stick.Axis(0, -32768);
    stick.Button(2, true);
    EXPECT_NEAR(joystick.GetJoystickAxisX(), -1.0f, 1e-6);
    EXPECT_EQ(joystick.GetJoystickButtons(), 0b100u);
    SDL_JoystickClose(stick.handle);
    // Cleared so that the stick's destructor does not close the handle again.
    stick.handle = nullptr;
    stick.Detach();
    EXPECT_NEAR(joystick.GetJoystickAxisX(), -1.0f, 1e-6);
    EXPECT_EQ(joystick.GetJoystickButtons(), 0b100u) << "the button held when it went stays held";
}

}  // namespace
