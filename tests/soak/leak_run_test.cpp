// One run of the game from start to quit through a match, as a player makes it: the intro
// skipped, Play Now, Arcade, a little play, Escape back to the Play Now screen, Surrender.
// In the sanitizer build the game is the AddressSanitizer one, and LeakSanitizer reports
// at its exit whatever was left allocated (tests/lsan.supp lists the system libraries'
// own); a report ends the game with another code than 0 and writes to standard error.
#include <gtest/gtest.h>

#include "e2e/match_run.h"
#include "frontend/game_state.h"

namespace {

using namespace std::chrono_literals;

TEST(LeakRun, StartToQuitThroughAMatchEndsWithZeroAndNothingOnStandardError) {
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    XWatch watch(server);
    GameSession session(server, watch);
    TempDir dir;
    GameCopy copy(dir.path(), "tavrinel");
    GameProcess game(copy, server);
    const unsigned long display = session.WaitForDisplay(60s);
    ASSERT_NE(display, 0u) << game.Err();
    GoToMainMenu(session, display);
    ASSERT_TRUE(EnterMatch(session, display, PLAYMODE_ARCADE, true, 90s)) << game.Err();
    PlayABit(session, display);
    ASSERT_TRUE(LeaveMatch(session, display, 60s)) << game.Err();
    EXPECT_EQ(session.Quit(game, display, 90s), 0) << game.Err();
    EXPECT_EQ(game.Err(), "");
}

}  // namespace
