// The main menu on the recording device, and with it what every screen's loop shares: the
// first choice wins, a held button, the idle time-out, WM_QUIT, a message flood and a
// background that does not load.
#include <gtest/gtest.h>

#include <SDL.h>

#include "frontend/config_screen.h"
#include "frontend/create_player_screen.h"
#include "frontend/game_state.h"
#include "frontend/intro_screen.h"
#include "frontend/keyboard_config_screen.h"
#include "frontend/main_menu_screen.h"
#include "frontend/play_now_screen.h"
#include "frontend/screen_run.h"
#include "frontend/player_select_screen.h"
#include "menulib/tiled_image.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "screen_fixture.h"

namespace {

using MainMenu = ScreenTest;

// Where each line's icon lands.
struct Line {
    const char* what;
    int x, y;
    int32_t code;
} const LINES[] = {
    {"Play Now", 240, 115, GAMESTATE_PLAYNOW},
    {"Statistics", 210, 175, GAMESTATE_STATISTICS},
    {"Tactical Research", 180, 235, GAMESTATE_RESEARCH},
    {"Configuration", 150, 295, GAMESTATE_CONFIG},
    {"Surrender", 585, 40, GAMESTATE_QUIT},
};

TEST_F(MainMenu, EachLineReturnsItsCodeAfterTheFadeOut) {
    for (const Line& line : LINES) {
        SCOPED_TRACE(line.what);
        MainMenuScreen screen;
        const int clickAt = Frames(3500);
        Visit visit = RunScreen(screen, [&](int frame) {
            if (frame == clickAt) Press(line.x, line.y);
            if (frame == clickAt + 2) ReleaseButton(line.x, line.y);
        });
        EXPECT_EQ(visit.code, line.code);
        // The choice is taken in the frame after the press, whose end starts the leaving;
        // the corner logo shows the fade one frame later. 1000 ms of fade-out follow.
        EXPECT_EQ(visit.FirstFadingFrame(), clickAt + 3);
        EXPECT_NEAR(visit.frames, clickAt + 1 + Frames(1000), 2);
        EXPECT_EQ(screen.layerA, nullptr) << "released";
    }
}

TEST_F(MainMenu, TheTextUpTo320PixelsRightOfAnIconCounts) {
    MainMenuScreen screen;
    Visit visit = RunScreen(screen, [&](int frame) {
        if (frame == Frames(3500)) Press(180 + 300, 235);
    });
    EXPECT_EQ(visit.code, GAMESTATE_RESEARCH);
}

TEST_F(MainMenu, ASecondClickDuringTheFadeOutChangesNothing) {
    MainMenuScreen screen;
    Visit visit = RunScreen(screen, [&](int frame) {
        if (frame == Frames(3500)) Press(240, 115);
        if (frame == Frames(3500) + 2) ReleaseButton(240, 115);
        if (frame == Frames(3500) + 5) Press(150, 295);
        if (frame == Frames(3500) + 7) ReleaseButton(150, 295);
        if (frame == Frames(3500) + 9) Press(585, 40);
    });
    EXPECT_EQ(visit.code, GAMESTATE_PLAYNOW);
}

TEST_F(MainMenu, AButtonHeldOntoAnotherLineReturnsTheFirst) {
    MainMenuScreen screen;
    Visit visit = RunScreen(screen, [&](int frame) {
        if (frame == Frames(3500)) Press(150, 295);
        if (frame == Frames(3500) + 1) MoveTo(210, 175);
        if (frame == Frames(3500) + 2) MoveTo(240, 115);
    });
    EXPECT_EQ(visit.code, GAMESTATE_CONFIG);
}

TEST_F(MainMenu, AChoiceDuringTheFadeInIsTaken) {
    MainMenuScreen screen;
    // Play Now lands about 1.6 s in, while the screen is still fading in.
    Visit visit = RunScreen(screen, [&](int frame) {
        if (frame == Frames(1900)) Press(240, 115);
    });
    EXPECT_EQ(visit.code, GAMESTATE_PLAYNOW);
}

TEST_F(MainMenu, AnIconNotYetLaunchedCannotBeHit) {
    MainMenuScreen screen;
    // "Surrender" waits 1000 ms for its launch; a click on its place before that does
    // nothing.
    Visit visit = RunScreen(screen, [&](int frame) {
        if (frame == Frames(500)) Press(585, 40);
        if (frame == Frames(800)) ReleaseButton(585, 40);
        if (frame == Frames(10000)) platform::PostQuitMessage(0);
    });
    EXPECT_EQ(visit.code, GAMESTATE_INTRO) << "no choice was made";
}

TEST_F(MainMenu, IdleForJustOver120SecondsGoesBackToTheIntro) {
    MainMenuScreen screen;
    Visit visit = RunScreen(screen);
    EXPECT_EQ(visit.code, GAMESTATE_INTRO);
    const int32_t leftAt = visit.FirstFadingFrame() * FRAME_MS;
    EXPECT_GT(leftAt, SCREEN_IDLE_MS);
    EXPECT_LE(leftAt, SCREEN_IDLE_MS + 6 * FRAME_MS);
    EXPECT_NEAR(visit.elapsedMs, SCREEN_IDLE_MS + 1000, 4 * FRAME_MS);
}

TEST_F(MainMenu, AMouseMoveStartsTheIdleTimeAgain) {
    MainMenuScreen screen;
    Visit visit = RunScreen(screen, [&](int frame) {
        if (frame == Frames(60000)) MoveTo(20, 460);
    });
    EXPECT_EQ(visit.code, GAMESTATE_INTRO);
    const int32_t leftAt = visit.FirstFadingFrame() * FRAME_MS;
    EXPECT_GT(leftAt, 60000 + SCREEN_IDLE_MS);
    EXPECT_LE(leftAt, 60000 + SCREEN_IDLE_MS + 6 * FRAME_MS);
}

TEST_F(MainMenu, QuitEndsAtOnceWithTheFallbackOrTheChoiceAndIsConsumed) {
    struct Case {
        const char* what;
        bool choose;
        int32_t code;
    } const cases[] = {{"no choice", false, GAMESTATE_INTRO}, {"during the fade-out", true, GAMESTATE_CONFIG}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainMenuScreen screen;
        const int quitAt = Frames(3500) + 10;
        Visit visit = RunScreen(screen, [&](int frame) {
            if (c.choose && frame == Frames(3500)) Press(150, 295);
            if (frame == quitAt) platform::PostQuitMessage(0);
        });
        EXPECT_EQ(visit.code, c.code);
        EXPECT_EQ(visit.frames, quitAt) << "no frame after the quit message, no fade-out to its end";
        platform::Message message;
        EXPECT_FALSE(platform::PeekMessage(&message)) << "the quit message is consumed";
    }
}

std::vector<int> flood_frames;
int* flood_frame_counter = nullptr;
intptr_t FloodProc(platform::Window, uint32_t message, uintptr_t, intptr_t) {
    if (message == platform::WM_USER + 3) flood_frames.push_back(*flood_frame_counter);
    return 0;
}

TEST_F(MainMenu, AFloodOfMessagesIsHandledBeforeTheNextFrame) {
    ASSERT_TRUE(platform::RegisterWindowClass("FloodClass", FloodProc));
    platform::WindowDesc desc;
    desc.className = "FloodClass";
    platform::Window window = platform::CreateWindow(desc);
    flood_frames.clear();
    flood_frame_counter = &device.framesEnded;
    MainMenuScreen screen;
    Visit visit = RunScreen(screen, [&](int frame) {
        if (frame == 50)
            for (int i = 0; i < 23; ++i) platform::PostMessage(window, platform::WM_USER + 3, 0, 0);
        if (frame == Frames(3500)) Press(240, 115);
    });
    EXPECT_EQ(visit.code, GAMESTATE_PLAYNOW) << "the screen goes on after the flood";
    EXPECT_EQ(flood_frames, std::vector<int>(23, 50)) << "all of it before frame 51";
    platform::DestroyWindow(window);
    platform::UnregisterWindowClass("FloodClass");
}

// A screen whose background picture does not load draws nothing and returns -1.
template <typename Screen> void ExpectRefusedWithoutBackground(ScreenTest& test, bool layerA) {
    Screen screen;
    screen.pointer = &test.pointer;
    screen.Setup(&test.device);
    TiledImage*& layer = layerA ? screen.layerA : screen.layerB;
    layer->Release(&test.device);
    delete layer;
    layer = new TiledImage("menu.dat/no such background.jpg");
    EXPECT_NE(layer->status, 0);
    test.device.framesEnded = 0;
    EXPECT_EQ(screen.Run(&test.device, test.fontA.get(), test.fontB.get(), &test.keyboard), GAMESTATE_QUIT);
    EXPECT_EQ(test.device.framesEnded, 0);
    screen.Release(&test.device);
}

TEST_F(MainMenu, EveryScreenWithABackgroundThatFailsToLoadReturnsQuit) {
    for (bool layerA : {true, false}) {
        SCOPED_TRACE(layerA ? "layer A" : "layer B");
        ExpectRefusedWithoutBackground<IntroScreen>(*this, layerA);
        ExpectRefusedWithoutBackground<MainMenuScreen>(*this, layerA);
        ExpectRefusedWithoutBackground<ConfigScreen>(*this, layerA);
        ExpectRefusedWithoutBackground<KeyboardConfigScreen>(*this, layerA);
        ExpectRefusedWithoutBackground<PlayNowScreen>(*this, layerA);
        ExpectRefusedWithoutBackground<PlayerSelectScreen>(*this, layerA);
        ExpectRefusedWithoutBackground<CreatePlayerScreen>(*this, layerA);
    }
    MainMenuScreen screen;
    EXPECT_EQ(screen.Run(nullptr, fontA.get(), fontB.get(), &keyboard), GAMESTATE_QUIT) << "no device";
}

}  // namespace
