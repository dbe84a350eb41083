// Multiplayer on the loopback network: two copies of the runtime folder whose paths differ
// in a kept character of the class name, so both run at once, on one X server wide enough to
// hold both windows side by side. Each is driven through the menus as a player does: the
// first to choose Multiplayer finds no session and hosts one, the second finds it and joins.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/lan_copies.h"
#include "e2e/match_run.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The match's scoreboard (drawn at (10, 10) at three quarters of its size): under the title
// line, one row per player, each led by a small square of its team's colour laid over the
// level. The rows whose square shows, counted from the first.
int ScoreboardRows(const Frame& frame) {
    constexpr float SCALE = 0.75f;
    constexpr int SQUARE_X = int(10 + (40 + 4) * SCALE);
    int rows = 0;
    for (int row = 0; row < 8; ++row) {
        const int centre = int(10 + (32 + 8 + 4 + 17 * row) * SCALE);
        auto level = [&](int x, int y) {
            const uint8_t* p = frame.At(x, y);
            return (int(p[0]) + p[1] + p[2]) / 3;
        };
        // The square lightens what is under it: down its middle, against both sides.
        bool square = true;
        for (int y = centre - 1; y <= centre + 1; ++y) {
            const int middle = level(SQUARE_X, y);
            square = square && middle >= level(SQUARE_X - 6, y) + 15 && middle >= level(SQUARE_X + 6, y) + 15;
        }
        if (!square) break;
        ++rows;
    }
    return rows;
}

// Whether the window's scoreboard shows `rows` rows on two grabs in a row within the time (the
// players' lists follow the network a little later than the match begins). A square cannot
// lighten a level that is already white behind it, so while fewer rows show, the player turns
// a little and the level behind the board changes.
bool ShowsRows(GameSession& session, unsigned long window, int rows, std::chrono::milliseconds limit, int* seen) {
    Frame frame;
    int agreeing = 0;
    return session.watch.WaitFor(
        [&] {
            if (!session.Grab(window, &frame)) return false;
            *seen = ScoreboardRows(frame);
            agreeing = *seen == rows ? agreeing + 1 : 0;
            if (*seen < rows) session.HoldKey(window, "Left");
            return agreeing == 2;
        },
        limit);
}

class LanRun : public LanStage {};

TEST_F(LanRun, OneCopyHostsAndTheOtherJoinsThroughTheMenusAndBothReachTheMatch) {
    GameProcess host(a, server, lanA);
    const unsigned long hostDisplay = DisplayOf(watch, host.Pid(), 30s);
    ASSERT_NE(hostDisplay, 0u) << host.Err();
    ASSERT_TRUE(PlaceWindow(session, hostDisplay, 0, 0));
    // Each goes to the Play Now screen while its intro still runs (Escape skips only that).
    GoToMainMenu(session, hostDisplay);
    OpenPlayNow(session, hostDisplay);
    GameProcess client(b, server, lanB);
    const unsigned long clientDisplay = DisplayOf(watch, client.Pid(), 30s);
    ASSERT_NE(clientDisplay, 0u) << client.Err();
    ASSERT_TRUE(PlaceWindow(session, clientDisplay, DISPLAY_WIDTH + 40, 0));
    GoToMainMenu(session, clientDisplay);
    OpenPlayNow(session, clientDisplay);

    // The host's Multiplayer first; once it has looked for sessions and opened its own with
    // its player in it, the other's, until that one has joined with its player too. Between
    // presses the pointer waits below both windows, between them.
    const int awayX = DISPLAY_WIDTH + 20, awayY = DISPLAY_HEIGHT + 20;
    ASSERT_TRUE(PressMultiplayerUntil(session, hostDisplay, port, 1, awayX, awayY))
        << "the first copy opened no session\n"
        << host.Err() << LogTail(a);
    ASSERT_TRUE(PressMultiplayerUntil(session, clientDisplay, port, 2, awayX, awayY))
        << "the second copy did not join\n"
        << client.Err() << LogTail(b);
    ASSERT_TRUE(WaitForMatchClock(session, hostDisplay, 60s)) << "the first copy did not host a match\n" << host.Err();
    ASSERT_TRUE(WaitForMatchClock(session, clientDisplay, 60s)) << "the second copy did not reach the match\n"
                                                                << client.Err();
    // Each machine's scoreboard lists both players: its own and the other's.
    int seen = 0;
    EXPECT_TRUE(ShowsRows(session, clientDisplay, 2, 20s, &seen)) << "the joined copy shows " << seen << " row(s)";
    EXPECT_TRUE(ShowsRows(session, hostDisplay, 2, 20s, &seen)) << "the host shows " << seen << " row(s)";
    session.HoldKey(clientDisplay, "w");
    session.HoldKey(hostDisplay, "w");

    // Both leave with Escape, the host first; once neither is in a match, both end through
    // Surrender.
    EXPECT_TRUE(LeaveMatch(session, hostDisplay, 30s)) << host.Err();
    EXPECT_TRUE(LeaveMatch(session, clientDisplay, 30s)) << client.Err();
    for (auto [game, display] : {std::pair{&client, clientDisplay}, std::pair{&host, hostDisplay}}) {
        EXPECT_EQ(session.Quit(*game, display, 60s), 0) << game->Err();
        EXPECT_EQ(game->Err(), "");
    }
    for (const GameCopy* copy : {&a, &b})
        for (const char* file : {"states.rec", "player.rec"})
            EXPECT_TRUE(fs::exists(copy->File(file))) << copy->File(file);
}

}  // namespace
