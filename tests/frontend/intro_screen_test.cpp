// The intro: 8000 ms and its fade-out unless Escape or a mouse button skips it.
#include <gtest/gtest.h>

#include <SDL.h>

#include "frontend/game_state.h"
#include "frontend/intro_screen.h"
#include "menulib/icon_3d.h"
#include "screen_fixture.h"

namespace {

using Intro = ScreenTest;

// The intro's own length, written out rather than taken from the screen.
constexpr int32_t INTRO_MS = 8000;

TEST_F(Intro, EndsAfter8000MsAndItsFadeOutAndAMouseMoveDoesNotDelayIt) {
    for (bool move : {false, true}) {
        SCOPED_TRACE(move ? "moved" : "still");
        IntroScreen screen;
        Visit visit = RunScreen(screen, [&](int frame) {
            if (move && frame == Frames(7000)) MoveTo(100, 100);
        });
        EXPECT_EQ(visit.code, GAMESTATE_BRENWICK_LOGO);
        // Fully faded in by then, so the fade-out takes 1000 ms.
        EXPECT_GT(visit.elapsedMs, INTRO_MS + 1000);
        EXPECT_LE(visit.elapsedMs, INTRO_MS + 1000 + 4 * FRAME_MS);
    }
}

TEST_F(Intro, EscapeSkipsToTheMainMenuEvenDuringTheFadeOut) {
    struct Case {
        const char* what;
        int escapeAt;
        int32_t elapsed;
    } const cases[] = {
        {"at 3 s", Frames(3000), 3000 + 1000},
        {"during the fade-out", Frames(INTRO_MS + 500), INTRO_MS + 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IntroScreen screen;
        Visit visit = RunScreen(screen, [&](int frame) {
            if (frame == c.escapeAt) KeyDown(SDL_SCANCODE_ESCAPE);
            if (frame == c.escapeAt + 2) KeyUp(SDL_SCANCODE_ESCAPE);
        });
        EXPECT_EQ(visit.code, GAMESTATE_MAINMENU);
        EXPECT_NEAR(visit.elapsedMs, c.elapsed, 4 * FRAME_MS);
    }
}

TEST_F(Intro, AButtonHeldAtTheStartSkipsItAtOnce) {
    IntroScreen screen;
    screen.pointer = &pointer;
    Press(320, 240);
    FetchInput();
    device.framesEnded = 0;
    screen.Setup(&device);
    const int32_t start = NowMs();
    EXPECT_EQ(screen.Run(&device, fontB.get(), fontA.get(), &keyboard), GAMESTATE_MAINMENU);
    // Nothing had faded in yet, so there is nothing to fade out.
    EXPECT_LE(NowMs() - start, 2 * FRAME_MS);
    screen.Release(&device);
    EXPECT_EQ(screen.packageIcon, nullptr);
}

}  // namespace
