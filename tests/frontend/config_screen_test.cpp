// The configuration screen: bars and values, the sliders held on the plus and minus icons,
// the reset line and the way to the key bindings.
#include <gtest/gtest.h>

#include <cstring>

#include "frontend/builtin_tables.h"
#include "frontend/config_screen.h"
#include "frontend/game_state.h"
#include "frontend/match_settings.h"
#include "frontend/record_store.h"
#include "frontend/settings_file.h"
#include "game/state_loop.h"
#include "platform/messages.h"
#include "screen_fixture.h"

namespace {

using Config = ScreenTest;

// The expected digits agree with the value times 99, cut to a whole number: 0.5 gives 49.5 and
// shows 49, and 1.0 gives 99, so two digits are enough for the whole range.
TEST(ConfigBars, SegmentsAndTwoDigitValues) {
    struct Case {
        float value;
        const char* bar;
        const char* digits;
    } const cases[] = {
        {0.0f, "||||||||||", "00"},
        {0.1f, "I|||||||||", "09"},
        {0.5f, "IIIII|||||", "49"},
        {1.0f, "IIIIIIIIII", "99"},
        {0.96f, "IIIIIIIIII", "95"},
        // Segment i lights only above 0.1 i + 0.05: values on either side of the halfway marks.
        {0.04f, "||||||||||", "03"},
        {0.06f, "I|||||||||", "05"},
        {0.14f, "I|||||||||", "13"},
        {0.16f, "II||||||||", "15"},
        {0.54f, "IIIII|||||", "53"},
        {0.56f, "IIIIII||||", "55"},
        {0.94f, "IIIIIIIII|", "93"},
    };
    for (const Case& c : cases) {
        // The bar needs 11 characters: ten segments and the terminating zero.
        char bar[11], digits[12];
        FormatSettingBar(c.value, bar);
        FormatSettingValue(c.value, digits);
        EXPECT_STREQ(bar, c.bar) << c.value;
        EXPECT_STREQ(digits, c.digits) << c.value;
    }
}

// Plus and minus icons of the four rows.
constexpr int PLUS[4][2] = {{600, 125}, {580, 175}, {560, 225}, {540, 275}};
// Each minus lies 120 pixels left of its plus. The tests below use row 0 for graphics detail, row
// 2 for sound volume and row 3 for music volume.
constexpr int MINUS[4][2] = {{480, 125}, {460, 175}, {440, 225}, {420, 275}};

TEST_F(Config, AFullSweepTakes2000MsAndMovesOneSetting) {
    // The four settings start at different values, so a slider that moved the wrong one would show
    // in the checks at the end.
    SetGraphicsDetail(0);
    SetMouseSensitivity(0.3f);
    SetSoundVolume(0.7f);
    SetMusicVolume(0.2f);
    ConfigScreen screen;
    const int pressAt = Frames(4000);
    std::vector<float> values;
    Visit visit = RunScreen(screen, [&](int frame) {
        // The button is not released, so the slider goes on moving until the quit, 500 ms after it
        // should have reached full.
        if (frame == pressAt) Press(PLUS[0][0], PLUS[0][1]);
        // One sample per frame, starting with the frame after the press: values[0] is the setting
        // after a single step of 0.01.
        if (frame > pressAt) values.push_back(GetGraphicsDetail());
        if (frame == pressAt + Frames(2500)) platform::PostQuitMessage(0);
    });
    EXPECT_EQ(visit.code, GAMESTATE_IDLE) << "nothing chosen";
    // Stops the test before the fixed indices below could reach past the samples.
    ASSERT_GT(values.size(), size_t(Frames(2200)));
    // One frame of 20 ms moves the value by 0.01: full after 100 frames, then held at 1.
    for (int i = 0; i < Frames(2000) - 1; ++i) EXPECT_NEAR(values[size_t(i)], 0.01f * float(i + 1), 1e-4f) << i;
    EXPECT_EQ(values[size_t(Frames(2000) + 5)], 1.0f);
    EXPECT_EQ(values.back(), 1.0f);
    EXPECT_FLOAT_EQ(GetMouseSensitivity(), 0.3f);
    EXPECT_FLOAT_EQ(GetSoundVolume(), 0.7f);
    EXPECT_FLOAT_EQ(GetMusicVolume(), 0.2f);
}

TEST_F(Config, MinusStopsAtZero) {
    // At 0.01 a frame this is used up in 5 frames, but the icon is held for 1000 ms, or 50 frames.
    // Without a stop the value would end near -0.45.
    SetMusicVolume(0.05f);
    ConfigScreen screen;
    RunScreen(screen, [&](int frame) {
        if (frame == Frames(4000)) Press(MINUS[3][0], MINUS[3][1]);
        if (frame == Frames(5000)) platform::PostQuitMessage(0);
    });
    EXPECT_EQ(GetMusicVolume(), 0.0f);
}

// The state loop with the configuration screen between two stand-ins, so that what the
// screen set is saved as the application saves it.
class Scripted : public MenuScreen {
public:
    explicit Scripted(int32_t next) : next(next) {}
    // Returns the given state at once without drawing, so the loop passes straight through this
    // screen.
    int32_t Run(RenderDevice*, Font*, Font*, Keyboard*) override { return next; }
    int32_t next;
};

TEST_F(Config, ASliderHeldDuringTheFadeOutStillChangesTheSavedValue) {
    SetSoundVolume(0.2f);
    ConfigScreen screen;
    // Set by hand because the state loop, not RunScreen, runs the screen here.
    screen.pointer = &pointer;
    // The path through the loop is intro, configuration, then the main menu, where the quit state
    // ends it.
    Scripted intro(GAMESTATE_CONFIG), mainMenu(GAMESTATE_QUIT);
    FrontEnd fe;
    fe.device = &device;
    fe.font1 = fontB.get();
    fe.font2 = fontA.get();
    fe.keyboard = &keyboard;
    fe.screens.intro = &intro;
    fe.screens.config = &screen;
    fe.screens.mainMenu = &mainMenu;
    const int backAt = Frames(4000);
    device.onFrameEnd = [&](int frame) {
        device.Forget();
        // "Back" is clicked first, and the plus icon is pressed two frames later, when the screen
        // is already fading out. The change must still be in time for the save.
        if (frame == backAt) Press(585, 40);
        if (frame == backAt + 1) ReleaseButton(585, 40);
        if (frame == backAt + 2) Press(PLUS[2][0], PLUS[2][1]);
    };
    EXPECT_EQ(RunStateLoop(fe), LOOP_END_LATCH);
    // The callback refers to locals of this test, so it is removed before they go out of scope.
    device.onFrameEnd = nullptr;
    EXPECT_EQ(mainMenu.next, GAMESTATE_QUIT);
    const float raised = GetSoundVolume();
    // The fading icon slides away from the pointer, so only its first frames are held.
    EXPECT_GT(raised, 0.2f);
    SavedSettings saved;
    const std::string bytes = ReadWholeFile("states.rec");
    // The size is checked first, so the decoder gets a complete record.
    ASSERT_EQ(bytes.size(), SAVED_SETTINGS_SIZE);
    DecodeSettings(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &saved);
    // Exact equality on purpose: the saved float must be the very value in use, including what was
    // added during the fade-out.
    EXPECT_EQ(saved.soundVolume, raised);
}

TEST_F(Config, BackAndKeyboardConfigurationLeave) {
    struct Case {
        const char* what;
        int x, y;
        int32_t code;
    } const cases[] = {
        {"back", 585, 40, GAMESTATE_MAINMENU},
        {"keyboard arrow", 110, 325, GAMESTATE_KEYBOARD},
        {"keyboard text", 110 + 400, 325, GAMESTATE_KEYBOARD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigScreen screen;
        Visit visit = RunScreen(screen, [&](int frame) {
            // No quit is posted, so each case ends by the screen's own choice. The press alone is
            // enough; the button is not released.
            if (frame == Frames(4500)) Press(c.x, c.y);
        });
        EXPECT_EQ(visit.code, c.code);
    }
}

TEST_F(Config, ResetRestoresDefaultsAndKeysAndRepeatsWhileHeld) {
    SetGraphicsDetail(0.1f);
    SetMouseSensitivity(0.9f);
    SetSoundVolume(0.2f);
    SetMusicVolume(1.0f);
    // A reference to the shared store, so the bindings set here are the ones that the screen
    // resets.
    KeyboardStore& keys = GetKeyboardStore();
    for (int i = 0; i < KEY_ACTION_COUNT; ++i) keys.Set(i, uint8_t(0x10 + i));
    ConfigScreen screen;
    const int pressAt = Frames(4500);
    bool resetAgain = false;
    Visit visit = RunScreen(screen, [&](int frame) {
        if (frame == pressAt) Press(90 + 200, 375);
        if (frame == pressAt + 5) {
            // A binding changed behind the screen's back is reset again while the line is held.
            keys.Set(BIND_SHOOT, 0x01);
        }
        // Two frames after the change and three before the release, so just a reset that repeats
        // while the button is held can have restored the key.
        if (frame == pressAt + 7) resetAgain = keys.Get(BIND_SHOOT) == default_keys[BIND_SHOOT];
        if (frame == pressAt + 10) ReleaseButton(90 + 200, 375);
        if (frame == pressAt + Frames(1500)) platform::PostQuitMessage(0);
    });
    EXPECT_EQ(visit.code, GAMESTATE_IDLE) << "the reset does not leave the screen";
    // A negative frame number means that no fade-out was seen.
    EXPECT_LT(visit.FirstFadingFrame(), 0);
    EXPECT_TRUE(resetAgain);
    EXPECT_EQ(GetGraphicsDetail(), 0.5f);
    EXPECT_EQ(GetMouseSensitivity(), 0.5f);
    EXPECT_EQ(GetSoundVolume(), 1.0f);
    EXPECT_EQ(GetMusicVolume(), 0.5f);
    for (int i = 0; i < KEY_ACTION_COUNT; ++i) EXPECT_EQ(keys.Get(i), default_keys[i]) << i;
    char digits[12];
    // Sound goes back to full, unlike the other settings, which return to one half; full volume
    // reads "99".
    FormatSettingValue(GetSoundVolume(), digits);
    EXPECT_STREQ(digits, "99");
}

}  // namespace
