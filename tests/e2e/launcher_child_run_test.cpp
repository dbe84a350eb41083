// The launcher on a real X server starting a program from its page, as a player clicks it:
// the program that ends is reaped while the launcher waits on its window, not left as a
// zombie until the launcher ends; then a logout's signal ends the launcher with 0. A click
// that gives the launcher back the focus another window took (as the game does) is taken.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/run_program.h"
#include "common/temp_dir.h"
#include "e2e/launcher_run.h"
#include "e2e/x_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The state letter of a process from /proc (Z: ended and not reaped), 0 when there is none.
char ProcessState(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    // pid (command) state ...: the command may hold blanks and brackets.
    const size_t close = line.rfind(')');
    char state = 0;
    return close != std::string::npos && std::sscanf(line.c_str() + close + 1, " %c", &state) == 1 ? state : 0;
}

TEST(LauncherChildRun, AProgramStartedFromThePageIsReapedWhenItEnds) {
    LauncherOnScreen launcher;
    XWatch& watch = launcher.watch;
    const TempDir& dir = launcher.dir;
    // One item over the middle of a 640 x 480 page opens a program beside it, which ends a
    // little after the click, once the click's own events are over.
    WriteWholeFile(dir.File("brief"), "#!/bin/sh\necho $$ > pid.new\nmv pid.new pid\nsleep 0.5\n");
    ASSERT_EQ(chmod(dir.File("brief").c_str(), 0755), 0);
    ASSERT_TRUE(
        launcher.Start("[BaseInfo]\nnum_rollovers=1\nwidth=640\nheight=480\n"
                       "[RollOver1]\nxpos=200\nypos=200\nwidth=240\nheight=80\naction=3\naction_string=brief\n"))
        << "Xvfb is needed (scripts/deps.sh installs it)";
    const unsigned long window = launcher.WaitForWindow(30s);
    ASSERT_NE(window, 0u) << launcher.Err();
    // A click made while the window is still being placed may miss the item: it is made
    // again until the program has run.
    bool ran = false;
    for (int click = 0; click < 5 && !ran; ++click) {
        ASSERT_TRUE(launcher.input.Click(watch, window, 320, 240));
        ran = watch.WaitFor([&] { return fs::exists(dir.File("pid")); }, 3s);
    }
    ASSERT_TRUE(ran) << "the program never ran";
    const int child = std::stoi(ReadWholeFile(dir.File("pid")));
    // It ends half a second later; nothing more happens on the window, and it is reaped all
    // the same (a zombie keeps its entry in /proc).
    ASSERT_TRUE(watch.WaitFor([&] { return ProcessState(child) == 'Z' || ProcessState(child) == 0; }, 20s));
    const Clock::time_point ended = Clock::now();
    const bool reaped = watch.WaitFor([&] { return ProcessState(child) == 0; }, 5s);
    std::printf("the ended program %s after %ld ms\n", reaped ? "was reaped" : "was still a zombie",
                long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - ended).count()));
    EXPECT_TRUE(reaped) << "the launcher left its ended program as a zombie";

    ASSERT_EQ(kill(launcher.pid, SIGTERM), 0);
    EXPECT_EQ(launcher.Wait(20s), 0) << "SIGTERM ends the launcher with 0; " << launcher.Err();
}

// The game takes the focus while it runs; the player's first click on the launcher after it,
// which brings the launcher the focus, performs the item as every other click does.
TEST(LauncherChildRun, TheClickThatBringsBackTheFocusIsTaken) {
    LauncherOnScreen launcher;
    XWatch& watch = launcher.watch;
    const TempDir& dir = launcher.dir;
    for (const char* name : {"first", "second"}) {
        WriteWholeFile(dir.File(name), std::string("#!/bin/sh\ntouch ") + name + ".ran\n");
        ASSERT_EQ(chmod(dir.File(name).c_str(), 0755), 0);
    }
    ASSERT_TRUE(
        launcher.Start("[BaseInfo]\nnum_rollovers=2\nwidth=640\nheight=480\n"
                       "[RollOver1]\nxpos=100\nypos=100\nwidth=200\nheight=80\naction=3\naction_string=first\n"
                       "[RollOver2]\nxpos=100\nypos=300\nwidth=200\nheight=80\naction=3\naction_string=second\n"))
        << "Xvfb is needed (scripts/deps.sh installs it)";
    const unsigned long window = launcher.WaitForWindow(30s);
    ASSERT_NE(window, 0u) << launcher.Err();
    // The first item, clicked until it runs, shows the window placed and taking clicks.
    bool ran = false;
    for (int click = 0; click < 5 && !ran; ++click) {
        ASSERT_TRUE(launcher.input.Click(watch, window, 200, 140));
        ran = watch.WaitFor([&] { return fs::exists(dir.File("first.ran")); }, 3s);
    }
    ASSERT_TRUE(ran) << "the first item never ran";
    // Another window takes the focus; the pointer goes over the second item, and one click
    // comes with the focus given back.
    const unsigned long other = watch.MakeProbeWindow(0, 0, 100, 100);
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(launcher.input.XDoTool({"windowfocus", "--sync", std::to_string(other)}));
    ASSERT_TRUE(launcher.input.MoveTo(watch, window, 200, 340));
    ASSERT_TRUE(launcher.input.XDoTool({"windowfocus", std::to_string(window), "click", "1"}));
    EXPECT_TRUE(watch.WaitFor([&] { return fs::exists(dir.File("second.ran")); }, 5s))
        << "the click that brought back the focus did nothing";
    ASSERT_EQ(kill(launcher.pid, SIGTERM), 0);
    EXPECT_EQ(launcher.Wait(20s), 0) << launcher.Err();
}

}  // namespace
