// The game's X server going away under it, as when a remote session or a logout ends: the
// game must end (with 1, as for any start-up or display failure), not linger with its
// threads spinning, and what it keeps (the records and the settings, which need no
// display) is written on the way.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "e2e/game_run.h"
#include "e2e/way_out.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(DisplayLossRun, TheGameEndsWhenItsXServerGoesAway) {
    std::optional<XServer> server(std::in_place);
    ASSERT_TRUE(server->Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    TempDir dir;
    GameCopy copy(dir.path(), "tavrinel");
    GameProcess game(copy, *server);
    {
        XWatch watch(*server);
        GameSession session(*server, watch);
        const unsigned long display = session.WaitForDisplay(30s);
        ASSERT_NE(display, 0u) << game.Err();
        // With the intro drawing, frame after frame.
        Frame frame;
        ASSERT_TRUE(watch.WaitFor([&] { return session.Grab(display, &frame) && DrawnShare(frame) > 0.5; }, 20s));
    }
    server.reset();
    EXPECT_EQ(game.Wait(20s), 1) << "-2: still running 20 s after its display went away; " << game.Err();
}

class DisplayLossIn : public testing::TestWithParam<Place> {};

TEST_P(DisplayLossIn, EndsTheGameWithOneAndItsSettingsAndRecordsWritten) {
    const Place place = GetParam();
    std::optional<XServer> server(std::in_place);
    ASSERT_TRUE(server->Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    TempDir dir;
    GameCopy copy(dir.path(), "tavrinel");
    WriteSettingsToReplace(copy);
    // The test's own connection to the server goes before the server does.
    std::optional<XWatch> watch(std::in_place, *server);
    std::optional<GameSession> session(std::in_place, *server, *watch);
    DrivenClock clock(WALK_START_MS);
    GameProcess game(copy, *server, {clock.Environment()});
    {
        ScreenWalk walk(*session, game, clock);
        ASSERT_TRUE(Reach(place, walk, *session, clock, nullptr)) << walk.fault << "\n" << game.Err();
    }
    session.reset();
    watch.reset();
    ASSERT_TRUE(game.Running());
    const Clock::time_point gone = Clock::now();
    server.reset();
    const int code = game.Wait(60s);
    const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - gone).count());
    std::printf("display gone in %s: exit code %d after %ld ms\n", PLACE_NAMES[place], code, ms);
    ASSERT_EQ(code, 1) << "-1: killed, -2: still running a minute later\n" << game.Err();
    ExpectWrittenAtTheEnd(copy);
    EXPECT_EQ(TemporariesLeft(copy), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Places, DisplayLossIn, testing::Values(PLACE_MAIN_MENU, PLACE_MATCH),
                         [](const testing::TestParamInfo<Place>& info) {
                             return std::string(PLACE_NAMES[info.param]);
                         });

}  // namespace
