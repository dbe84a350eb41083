// The play-now screen: the six modes with their codes and stored play mode, and the error
// line after a failed network start.
#include <gtest/gtest.h>

#include <string>

#include "frontend/game_state.h"
#include "frontend/match_settings.h"
#include "frontend/play_now_screen.h"
#include "menulib/text_effect.h"
#include "platform/messages.h"
#include "screen_fixture.h"

namespace {

using PlayNow = ScreenTest;

// The arrow of row i lands at (240 - 20 i, 115 + 50 i); its label counts to the right.
int RowX(int i) { return 240 - 20 * i + 150; }
int RowY(int i) { return 115 + 50 * i; }

TEST_F(PlayNow, EachModeStoresItsPlayModeAndReturnsItsCode) {
    const int32_t codes[PLAY_MODE_COUNT] = {GAMESTATE_GAME,         GAMESTATE_PLAYERSELECT, GAMESTATE_PLAYERSELECT,
                                            GAMESTATE_PLAYERSELECT, GAMESTATE_PLAYERSELECT, GAMESTATE_GAME};
    for (int i = 0; i < PLAY_MODE_COUNT; ++i) {
        SCOPED_TRACE(i);
        // 99 matches no mode index from 0 to 5, so a mode left over from the previous pass cannot
        // pass for the one this press should store.
        SetPlayMode(99);
        PlayNowScreen screen;
        Visit visit = RunScreen(screen, [&](int frame) {
            if (frame == Frames(4500)) Press(RowX(i), RowY(i));
        });
        EXPECT_EQ(visit.code, codes[i]);
        EXPECT_EQ(GetPlayMode(), i);
    }
}

TEST_F(PlayNow, ASecondModeDuringTheFadeOutChangesNeitherModeNorCode) {
    PlayNowScreen screen;
    Visit visit = RunScreen(screen, [&](int frame) {
        if (frame == Frames(4500)) Press(RowX(4), RowY(4));
        if (frame == Frames(4500) + 2) ReleaseButton(RowX(4), RowY(4));
        // Row 0 would store mode 0 and return GAMESTATE_GAME, so a change to either would show.
        // The release two frames earlier makes this a fresh press, not the held one.
        if (frame == Frames(4500) + 4) Press(RowX(0), RowY(0));
    });
    EXPECT_EQ(visit.code, GAMESTATE_PLAYERSELECT);
    EXPECT_EQ(GetPlayMode(), PLAYMODE_FREE_FOR_ALL);
}

TEST_F(PlayNow, BackAndIdle) {
    PlayNowScreen back;
    EXPECT_EQ(RunScreen(back,
                        [&](int frame) {
                            if (frame == Frames(3000)) Press(585, 40);
                        })
                  .code,
              GAMESTATE_MAINMENU);
    PlayNowScreen idle;
    // Without any input the visit ends through the idle time-out.
    EXPECT_EQ(RunScreen(idle).code, GAMESTATE_IDLE);
}

// The letters drawn at the top between x 230 and 540, where only the error line is.
size_t LettersAtTheTop(CaptureDevice& device) {
    size_t n = 0;
    // A rectangle counts when its top is above y 25 and it lies wholly between the two x limits:
    // one from 300 to 310 counts, one starting at 230 does not.
    for (const DrawnRect& r : device.rects)
        if (r.y0 < 25 && r.x0 > 230 && r.x1 < 540) ++n;
    return n;
}

TEST_F(PlayNow, TheErrorLineShowsOnlyWhileTheNetworkStartHasFailed) {
    for (int failed : {1, 0}) {
        SCOPED_TRACE(failed);
        network_failed = failed;
        PlayNowScreen screen;
        screen.pointer = &pointer;
        screen.Setup(&device);
        size_t seen = 0;
        // The letters are counted before Forget runs at the end of the same callback, and Forget
        // runs in each frame, so the count is that of one frame and not a sum over the visit.
        device.onFrameEnd = [&](int frame) {
            if (frame == Frames(3000)) {
                seen = LettersAtTheTop(device);
                platform::PostQuitMessage(0);
            }
            device.Forget();
        };
        device.framesEnded = 0;
        EXPECT_EQ(screen.Run(&device, fontA.get(), fontB.get(), &keyboard), GAMESTATE_IDLE);
        screen.Release(&device);
        // The callback holds references to this pass's locals, and the device outlives them, so it
        // is taken off before seen goes out of scope.
        device.onFrameEnd = nullptr;
        if (failed)
            EXPECT_GE(seen, 12u) << "the error line's letters";
        else
            EXPECT_EQ(seen, 0u);
    }
    network_failed = 0;
}

}  // namespace
