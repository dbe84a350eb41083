// The whole front end of this program walked as a player clicks through it, through the
// state loop on the real plug-in headless: from the intro through every screen and back to
// the main menu, with an expected frame of each screen in golden/.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/driver_fixture.h"
#include "engine/font.h"
#include "engine/texture.h"
#include "engine/timer.h"
#include "frontend/config_screen.h"
#include "frontend/create_player_screen.h"
#include "frontend/game_state.h"
#include "frontend/intro_screen.h"
#include "frontend/keyboard_config_screen.h"
#include "frontend/main_menu_screen.h"
#include "frontend/play_now_screen.h"
#include "frontend/player_select_screen.h"
#include "frontend/record_store.h"
#include "game/state_loop.h"
#include "menulib/menu_fonts.h"
#include "menulib/mouse_pointer.h"
#include "common/stepped_device.h"
#include "platform/messages.h"
#include "screen_fixture.h"
#include "support/keyboard.h"
#include "support/mouse.h"

namespace {

// Runs a scripted walk through the front end: a table of steps names the screen expected at each
// visit and the click that leaves it. Watched wraps each real screen, so the state loop itself
// reports the visits: Run notes the name and restarts the frame count, Release moves on to the
// next step. The stepped device's frame-end callback reads the current step, then types, compares
// the picture and clicks at fixed frames. Wrappers and callback share one Walk. At 50 ms a frame,
// a step's frame 60 lies 3 seconds into its visit.
constexpr int WALK_FRAME_MS = 50;

// One visit of the walk: the screen expected, the frame of it (counted from its first) at
// which its picture is compared and the player acts, and what he does.
struct WalkStep {
    const char* screen;
    // The first frame is 1, since the callback raises the count before it compares. A step that
    // types needs room before this frame: three letters start 14 frames earlier, so the value must
    // be at least 15.
    int atFrame;
    const char* golden;  // null: no picture of this visit
    int clickX, clickY;
    const char* typed = nullptr;  // letters typed before the picture
};

struct Walk {
    std::vector<WalkStep> steps;
    std::vector<std::string> visited;
    // Index of the visit under way. It advances by position, not by screen name, so a wrong screen
    // still gets the click meant for the expected one, and the comparison of visits at the end
    // reveals it.
    size_t current = 0;
    int frame = 0;
};

// Passes a screen through and notes its visit; every visit starts from the same random
// seed, so its backgrounds do not depend on how often the music drew a track before.
class Watched : public MenuScreen {
public:
    Watched(const char* name, MenuScreen& inner, Walk& walk) : name(name), inner(inner), walk(walk) {}
    void Setup(RenderDevice* device) override {
        random_seed = 777;
        inner.Setup(device);
    }
    int32_t Run(RenderDevice* device, Font* a, Font* b, Keyboard* keyboard) override {
        walk.visited.push_back(name);
        walk.frame = 0;
        return inner.Run(device, a, b, keyboard);
    }
    void Release(RenderDevice* device) override {
        inner.Release(device);
        // Advancing here and not in Run keeps the whole visit, from Setup to the inner Release, on
        // the same step.
        ++walk.current;
    }
    const char* name;
    // Borrowed, like walk: both must outlive the wrapper.
    MenuScreen& inner;
    Walk& walk;
};

class ScreenGraphFrames : public DriverTest {
protected:
    void SetUp() override {
        platform::DiscardMessages();
        device = DriverDevice();
        ASSERT_NE(device, nullptr) << "the plug-in does not load from " << TAVRINEL_RUN_DIR;
        ASSERT_EQ(device->Open(640, 480), 1) << "no GL display (SDL_VIDEODRIVER=offscreen with Mesa is expected)";
        UseRecordsIn(folder.dir);
        // A button still held from an earlier test would spoil the first click, so it is released
        // and the input fetched before the walk begins.
        PushButton(false, 320, 470);
        FetchInput();
    }
    ContentFolder folder;
    FakeClock clock;
};

// SDL numbers the letter scancodes in a row from A, so 'w' gives SDL_SCANCODE_A + 22, and 'A' and
// 'a' give the same key. It works for the letters a to z only; Shift is pressed separately by the
// caller.
SDL_Scancode LetterKey(char c) { return SDL_Scancode(SDL_SCANCODE_A + (std::tolower(c) - 'a')); }

TEST_F(ScreenGraphFrames, FromTheIntroThroughEveryScreenAndBackToTheMainMenu) {
    PlayerRecord walker;
    std::memset(&walker, 0, sizeof walker);
    SetRecordText(walker.nickname, "Walker");
    SetRecordText(walker.fullName, "Wally Walker");
    SetRecordText(walker.motto, "One step at a time");
    walker.human = 1;
    walker.model = 1;
    // Count() is the index just past the last record, so this adds the walker and overwrites none.
    GetPlayerStore().Set(GetPlayerStore().Count(), walker);

    Walk walk;
    // clang-format off
    walk.steps = {
        {"intro", 60, "walk_intro", 320, 240},
        {"main menu", 80, "walk_main_menu", 150 + 100, 295},
        {"configuration", 90, "walk_configuration", 110 + 100, 325},
        {"key bindings", 60, "walk_key_bindings", 585, 40, "wer"},
        {"configuration", 90, nullptr, 585, 40},
        {"main menu", 80, nullptr, 240 + 100, 115},
        {"play now", 90, "walk_play_now", 220 + 100, 165},
        {"player selection", 60, "walk_player_selection", 280, 60},
        {"create player", 70, "walk_create_player", 585, 40, "Ann"},
        {"player selection", 60, nullptr, 585, 40},
        {"play now", 90, nullptr, 585, 40},
        {"main menu", 80, nullptr, 585, 40},
    };
    // clang-format on

    Mouse mouse;
    Keyboard keyboard;
    MousePointer pointer;
    ASSERT_EQ(pointer.status, 0);
    pointer.mouse = &mouse;
    std::unique_ptr<Font> font1(MakeMenuFont(1)), font2(MakeMenuFont(2));
    ASSERT_TRUE(font1 && font2);
    SteppedDevice stepped(device);
    stepped.clock = &clock;
    stepped.frameMs = WALK_FRAME_MS;
    ASSERT_TRUE(font1->atlas->Upload(&stepped));
    ASSERT_TRUE(font2->atlas->Upload(&stepped));
    pointer.Upload(&stepped);

    IntroScreen intro;
    MainMenuScreen mainMenu;
    ConfigScreen config;
    KeyboardConfigScreen keys;
    PlayNowScreen playNow;
    PlayerSelectScreen playerSelect;
    CreatePlayerScreen createPlayer;
    Watched wIntro("intro", intro, walk), wMain("main menu", mainMenu, walk), wConfig("configuration", config, walk),
        wKeys("key bindings", keys, walk), wPlayNow("play now", playNow, walk),
        wSelect("player selection", playerSelect, walk), wCreate("create player", createPlayer, walk);
    // The pointer goes to the inner screens: Watched forwards only Setup, Run and Release, so a
    // pointer set on a wrapper would never reach the screen behind it.
    for (MenuScreen* s :
         std::initializer_list<MenuScreen*>{&intro, &mainMenu, &config, &keys, &playNow, &playerSelect, &createPlayer})
        s->pointer = &pointer;
    FrontEnd fe;
    fe.device = &stepped;
    fe.font1 = font1.get();
    fe.font2 = font2.get();
    fe.pointer = &pointer;
    fe.keyboard = &keyboard;
    fe.keys = keyboard.keys;
    fe.screens.intro = &wIntro;
    fe.screens.mainMenu = &wMain;
    fe.screens.config = &wConfig;
    fe.screens.keyboardConfig = &wKeys;
    fe.screens.playNow = &wPlayNow;
    fe.screens.playerSelect = &wSelect;
    fe.screens.createPlayer = &wCreate;

    std::vector<std::string> mismatches;
    stepped.onFrameEnd = [&](int) {
        ++walk.frame;
        // After the last step's Release, current equals steps.size(); a further frame means that
        // another screen is running, and indexing steps would read past its end.
        if (walk.current >= walk.steps.size()) {
            ADD_FAILURE() << "the walk went past its last step";
            platform::PostQuitMessage(0);
            return;
        }
        const WalkStep& step = walk.steps[walk.current];
        const int typing = step.typed ? int(std::strlen(step.typed)) : 0;
        // Each letter takes four frames, two down and two up. "Ann" before frame 70 starts at 56:
        // A down at 56 and up at 58, n down at 60 and up at 62, the second n down at 64 and up at
        // 66. The frames between let the repeated n count as a new press.
        const int typeFrom = step.atFrame - 4 * typing - 2;
        for (int i = 0; i < typing; ++i) {
            const SDL_Scancode key = LetterKey(step.typed[i]);
            const bool upper = std::isupper(step.typed[i]);
            if (walk.frame == typeFrom + 4 * i) {
                if (upper) PushKey(SDL_SCANCODE_LSHIFT, true);
                PushKey(key, true);
            }
            if (walk.frame == typeFrom + 4 * i + 2) {
                PushKey(key, false);
                if (upper) PushKey(SDL_SCANCODE_LSHIFT, false);
            }
        }
        if (walk.frame == step.atFrame) {
            // The picture is taken before the click is pushed, so it shows the screen as the
            // player found it. Differences are kept and reported after the loop.
            if (step.golden) {
                const std::string result = CompareWithGolden(step.golden, Grab());
                if (!result.empty()) mismatches.push_back(std::string(step.golden) + ": " + result);
            }
            PushMotion(step.clickX, step.clickY);
            PushButton(true, step.clickX, step.clickY);
        }
        // The release is sent only if this visit is still running two frames later, because the
        // next Run restarts the count.
        if (walk.frame == step.atFrame + 2) PushButton(false, step.clickX, step.clickY);
        // The latest step acts at frame 90, so a visit of 4000 frames has missed its click; the
        // quit message keeps the test from looping on.
        if (walk.frame > 4000) {
            ADD_FAILURE() << step.screen << " did not end";
            platform::PostQuitMessage(0);
        }
    };
    EXPECT_EQ(RunStateLoop(fe), LOOP_END_LATCH) << "Surrender ends the front end";
    stepped.onFrameEnd = nullptr;
    std::vector<std::string> expected;
    for (const WalkStep& step : walk.steps) expected.push_back(step.screen);
    EXPECT_EQ(walk.visited, expected);
    for (const std::string& m : mismatches) ADD_FAILURE() << m;
    pointer.Release(&stepped);
}

}  // namespace
