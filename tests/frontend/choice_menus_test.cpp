// The tactical research and statistics menus on the recording device: each choice and
// "Back" with their codes, the hot spot that reaches 280 pixels right of an icon, "Back"
// before a choice in the same frame, the idle time-out and quit, and the icon light that the
// statistics menu leaves for the screens reached from it.
#include <gtest/gtest.h>

#include "frontend/game_state.h"
#include "frontend/main_menu_screen.h"
#include "frontend/screen_run.h"
#include "frontend/statistics_screen.h"
#include "frontend/tactical_research_screen.h"
#include "frontend/top_competitors_screen.h"
#include "menulib/icon_3d.h"
#include "platform/messages.h"
#include "screen_fixture.h"

namespace {

using ChoiceMenus = ScreenTest;

// Where the choice icons land.
constexpr int CHOICE_X[3] = {240, 200, 160};
constexpr int CHOICE_Y[3] = {180, 250, 320};
constexpr int CLICK_AT = 3500 / ScreenTest::FRAME_MS;

template <typename Screen> Visit ClickOnce(ScreenTest& test, int x, int y) {
    Screen screen;
    return test.RunScreen(screen, [&](int frame) {
        if (frame == CLICK_AT) ScreenTest::Press(x, y);
        if (frame == CLICK_AT + 2) ScreenTest::ReleaseButton(x, y);
        if (frame == CLICK_AT + 200) platform::PostQuitMessage(0);
    });
}

TEST_F(ChoiceMenus, EveryChoiceAndBackReturnTheirCode) {
    const int32_t research[3] = {GAMESTATE_CHARACTERS, GAMESTATE_WEAPONS, GAMESTATE_ARENAS};
    const int32_t statistics[3] = {GAMESTATE_REVIEW, GAMESTATE_TOPCOMPETITORS, GAMESTATE_TOPWEAPONS};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ClickOnce<TacticalResearchScreen>(*this, CHOICE_X[i], CHOICE_Y[i]).code, research[i]);
        EXPECT_EQ(ClickOnce<StatisticsScreen>(*this, CHOICE_X[i], CHOICE_Y[i]).code, statistics[i]);
    }
    Visit back = ClickOnce<TacticalResearchScreen>(*this, 585, 40);
    EXPECT_EQ(back.code, GAMESTATE_MAINMENU);
    EXPECT_NEAR(back.frames, CLICK_AT + 1 + Frames(1000), 2) << "left after the fade-out";
    EXPECT_EQ(ClickOnce<StatisticsScreen>(*this, 585, 40).code, GAMESTATE_MAINMENU);
}

TEST_F(ChoiceMenus, TheHotSpotReaches280PixelsRightOfTheIcon) {
    struct Case {
        int dx, dy;
        int32_t code;
    } const cases[] = {
        {270, 0, GAMESTATE_CHARACTERS},   // the end of the description line
        {120, 24, GAMESTATE_CHARACTERS},  // on the description, below the icon's point
        {-30, -24, GAMESTATE_CHARACTERS},
        {300, 0, GAMESTATE_IDLE},   // past the reach: no choice, the quit ends the screen
        {275, 45, GAMESTATE_IDLE},  // below the reach, and right of the line below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        EXPECT_EQ(ClickOnce<TacticalResearchScreen>(*this, CHOICE_X[0] + c.dx, CHOICE_Y[0] + c.dy).code, c.code);
    }
}

TEST_F(ChoiceMenus, BackIsTestedBeforeTheChoicesInTheSameFrame) {
    // The first choice's icon is made the back arrow too, so that one click lands in both
    // hot spots in the same frame.
    StatisticsScreen screen;
    screen.pointer = &pointer;
    screen.Setup(&device);
    ASSERT_NE(screen.choiceIcons[0], nullptr);
    FreeIcon(&device, screen.choiceIcons[0]);
    screen.choiceIcons[0] = screen.backIcon;
    int frame = 0;
    device.onFrameEnd = [&](int f) {
        frame = f;
        device.Forget();
        if (f == CLICK_AT) Press(585, 40);
        if (f == CLICK_AT + 200) platform::PostQuitMessage(0);
    };
    const int32_t code = screen.Run(&device, fontA.get(), fontB.get(), &keyboard);
    device.onFrameEnd = nullptr;
    screen.choiceIcons[0] = nullptr;
    screen.Release(&device);
    EXPECT_EQ(code, GAMESTATE_MAINMENU);
}

TEST_F(ChoiceMenus, AButtonHeldFromBackOntoAChoiceDuringTheFadeOutKeepsBack) {
    TacticalResearchScreen screen;
    Visit visit = RunScreen(screen, [&](int frame) {
        if (frame == CLICK_AT) Press(585, 40);
        if (frame == CLICK_AT + 3) MoveTo(CHOICE_X[1], CHOICE_Y[1]);
    });
    EXPECT_EQ(visit.code, GAMESTATE_MAINMENU);
}

TEST_F(ChoiceMenus, IdleOrQuitReturnsOneWhichRunsTheMainMenu) {
    for (bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "idle");
        TacticalResearchScreen research;
        Visit visit = RunScreen(research, [&](int frame) {
            if (quit && frame == 100) platform::PostQuitMessage(0);
        });
        EXPECT_EQ(visit.code, GAMESTATE_IDLE);
        if (quit) {
            EXPECT_EQ(visit.frames, 100);
        } else {
            const int32_t leftAt = visit.FirstFadingFrame() * FRAME_MS;
            EXPECT_GT(leftAt, SCREEN_IDLE_MS);
            EXPECT_LE(leftAt, SCREEN_IDLE_MS + 6 * FRAME_MS);
        }
    }
    StatisticsScreen statistics;
    EXPECT_EQ(RunScreen(statistics).code, GAMESTATE_IDLE);
}

// The ambient colour the device received for the icon scene in the last frame.
Vector3 IconAmbient(CaptureDevice& device) { return device.ambient; }

TEST_F(ChoiceMenus, TheStatisticsLightStaysForItsSubScreensUntilTheMainMenuSetsItsOwn) {
    auto LightOf = [&](MenuScreen& screen) {
        Vector3 ambient{};
        RunScreen(screen, [&](int frame) {
            if (frame == 60) ambient = IconAmbient(device);
            if (frame == 61) platform::PostQuitMessage(0);
        });
        return ambient.x / 0.4f;
    };
    StatisticsScreen statistics;
    TopCompetitorsScreen top;
    TacticalResearchScreen research;
    MainMenuScreen mainMenu;
    EXPECT_NEAR(LightOf(statistics), 1.35f, 1e-5);
    EXPECT_NEAR(LightOf(top), 1.35f, 1e-5) << "kept for the screen reached from the statistics";
    EXPECT_NEAR(LightOf(research), 1.35f, 1e-5) << "the research menu does not set its own";
    EXPECT_NEAR(LightOf(mainMenu), 1.0f, 1e-5);
    EXPECT_NEAR(LightOf(research), 1.0f, 1e-5) << "after the main menu, the main menu's level";
}

}  // namespace
