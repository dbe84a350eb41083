// The game's X server going away under it, as when a remote session ends: the game must end
// (with 1, as for any start-up or display failure), not linger with its threads spinning.
#include <gtest/gtest.h>

#include <optional>

#include "e2e/game_run.h"

namespace {

using namespace std::chrono_literals;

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

}  // namespace
