// The game under a file-size limit (`prlimit --fsize`), as a user's or a session's limit may
// set it: a write past the limit fails as on a full disk, where the writers keep the previous
// file, and the game plays and ends as it does otherwise. The limit lets the small files
// through; the player records (50 of 380 bytes) and F12's picture are larger.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/game_run.h"
#include "e2e/screen_walk.h"
#include "e2e/way_out.h"

namespace {

using namespace std::chrono_literals;

constexpr rlim_t SIZE_LIMIT = 16384;

class FileSizeLimitIn : public testing::TestWithParam<Place> {};

TEST_P(FileSizeLimitIn, FailsTheLargeWritesAndEndsTheGameWithZero) {
    const Place place = GetParam();
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    TempDir dir;
    GameCopy copy(dir.path(), "tavrinel");
    WriteSettingsToReplace(copy);
    {
        WalkedGame run(server, copy);
        ASSERT_TRUE(run.game.Started());
        // What `prlimit --pid` does; nothing is written before the menus.
        const rlimit limit{SIZE_LIMIT, SIZE_LIMIT};
        ASSERT_EQ(prlimit(run.game.Pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
        ASSERT_TRUE(Reach(place, run, nullptr)) << run.walk.fault << "\n" << run.game.Err();
        if (place == PLACE_MATCH) {
            // F12 takes a picture of the view, which the limit cuts short; the match goes on.
            const uint64_t from = run.clock.GameTime();
            ASSERT_TRUE(run.session.input.XDoTool({"windowfocus", std::to_string(run.walk.display), "keydown", "F12"}));
            const bool seen = run.watch.WaitFor([&] { return run.clock.GameTime() >= from + 200; }, 30s);
            ASSERT_TRUE(run.session.input.XDoTool({"keyup", "F12"}));
            ASSERT_TRUE(seen) << "the game stopped drawing after F12\n" << run.game.Err();
            ASSERT_TRUE(run.session.WaitForFrames(run.walk.display, PRESS_FRAMES, 30s));
        }
        ASSERT_TRUE(run.game.Running()) << "the game ended under the limit\n" << run.game.Err();
        ASSERT_EQ(kill(run.game.Pid(), SIGTERM), 0);
        const int code = run.game.Wait(60s);
        std::printf("under a %d-byte limit in %s: exit code %d\n", int(SIZE_LIMIT), PLACE_NAMES[place], code);
        ASSERT_EQ(code, 0) << "-1: killed (SIGXFSZ), -2: still running a minute later\n" << run.game.Err();
    }
    // The other files are written as always; the player records keep what was there (none).
    ExpectWrittenAtTheEnd(copy, {"player.rec"});
    EXPECT_EQ(TemporariesLeft(copy), std::vector<std::string>{}) << "a failed save left its new file";
}

INSTANTIATE_TEST_SUITE_P(Places, FileSizeLimitIn, testing::Values(PLACE_MAIN_MENU, PLACE_MATCH),
                         [](const testing::TestParamInfo<Place>& info) {
                             return std::string(PLACE_NAMES[info.param]);
                         });

}  // namespace
