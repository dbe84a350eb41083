// A message box up when a logout's signal comes: the box ends on the quit flag as every
// loop of the programs does, and the program ends as it would after OK (the launcher with
// 0, the game that could not start with 1), instead of waiting for a click no one makes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/run_program.h"
#include "common/temp_dir.h"
#include "e2e/game_run.h"
#include "e2e/launcher_run.h"
#include "e2e/x_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A mapped top-level window other than `except`: the box (0 when none is there).
unsigned long MappedBox(XWatch& watch, unsigned long except) {
    for (const XWindowInfo& w : watch.Windows())
        if (w.mapped && w.id != except) return w.id;
    return 0;
}

enum LauncherBox { BOX_ABOUT, BOX_NOT_INSTALLED };

class LauncherBoxRun : public testing::TestWithParam<LauncherBox> {};

TEST_P(LauncherBoxRun, ATermSignalEndsTheBoxAndTheLauncherWithZero) {
    LauncherOnScreen launcher;
    // A page whose one item is Play, over the middle; nothing is installed.
    ASSERT_TRUE(
        launcher.Start("[BaseInfo]\nnum_rollovers=1\nwidth=640\nheight=480\nregistry=SOFTWARE\\Tavrinel\n"
                       "[RollOver1]\nxpos=200\nypos=200\nwidth=240\nheight=80\naction=2\n"))
        << "Xvfb is needed (scripts/deps.sh installs it)";
    XWatch& watch = launcher.watch;
    const unsigned long window = launcher.WaitForWindow(30s);
    ASSERT_NE(window, 0u) << launcher.Err();
    // A press made while the window is still being placed may miss: made again until the
    // box is there.
    unsigned long box = 0;
    for (int press = 0; press < 5 && !box; ++press) {
        if (GetParam() == BOX_ABOUT)
            ASSERT_TRUE(launcher.input.XDoTool({"windowfocus", std::to_string(window), "key", "alt+slash"}));
        else
            ASSERT_TRUE(launcher.input.Click(watch, window, 320, 240));
        watch.WaitFor([&] { return (box = MappedBox(watch, window)) != 0; }, 5s);
    }
    ASSERT_NE(box, 0u) << "no box shown\n" << launcher.Err();
    const Clock::time_point sent = Clock::now();
    ASSERT_EQ(kill(launcher.pid, SIGTERM), 0);
    const int code = launcher.Wait(30s);
    std::printf("SIGTERM with the box up: exit code %d after %ld ms\n", code,
                long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count()));
    EXPECT_EQ(code, 0) << "-2: the box and the launcher were still there 30 s later\n" << launcher.Err();
    EXPECT_TRUE(watch.WaitFor([&] { return MappedBox(watch, 0) == 0; }, 10s)) << "a window is left on the screen";
}

INSTANTIATE_TEST_SUITE_P(Boxes, LauncherBoxRun, testing::Values(BOX_ABOUT, BOX_NOT_INSTALLED),
                         [](const testing::TestParamInfo<LauncherBox>& info) {
                             return std::string(info.param == BOX_ABOUT ? "About" : "NotInstalled");
                         });

// The game without its menu archive cannot show its splash: "Unable to access game data".
TEST(GameBoxRun, ATermSignalEndsTheBoxAndTheGameWithOne) {
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    XWatch watch(server);
    TempDir dir;
    GameCopy copy(dir.path(), "tavrinel");
    fs::remove(copy.File("menu.dat"));
    GameProcess game(copy, server);
    unsigned long box = 0;
    ASSERT_TRUE(watch.WaitFor([&] { return (box = MappedBox(watch, 0)) != 0 || !game.Running(); }, 30s));
    ASSERT_NE(box, 0u) << "no box shown\n" << game.Err();
    ASSERT_NE(game.Err().find("Unable to access game data"), std::string::npos) << game.Err();
    const Clock::time_point sent = Clock::now();
    ASSERT_EQ(kill(game.Pid(), SIGTERM), 0);
    const int code = game.Wait(30s);
    std::printf("SIGTERM with the box up: exit code %d after %ld ms\n", code,
                long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count()));
    EXPECT_EQ(code, 1) << "-2: the box and the game were still there 30 s later\n" << game.Err();
    EXPECT_TRUE(watch.WaitFor([&] { return MappedBox(watch, 0) == 0; }, 10s)) << "a window is left on the screen";
}

}  // namespace
