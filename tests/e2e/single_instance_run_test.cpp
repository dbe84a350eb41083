// The single-instance guard between real game processes on one X server: a second start of
// the same program file is refused and brings the first forward; copies in folders whose
// paths differ in a character the guard's name keeps are separate programs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "common/run_program.h"
#include "e2e/game_run.h"
#include "wobject/wobject.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ClassNameOf(const GameCopy& copy) {
    char name[128];
    MakeInternalClassName(copy.File("game").c_str(), name);
    return name;
}

// Another program's window over the whole screen, as when the player switched away.
class Cover {
public:
    explicit Cover(const XServer& server) {
        pid = SpawnProgram("/usr/bin/xlogo", {"-geometry", "1024x768+0+0"}, "", {"DISPLAY=" + server.Display()},
                           "/dev/null", "/dev/null");
    }
    ~Cover() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }

private:
    pid_t pid = -1;
};

TEST(SingleInstanceRun, ASecondStartOfTheSameFileEndsWithZeroAndTheFirstComesForward) {
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    XWatch watch(server);
    GameSession session(server, watch);
    TempDir dir;
    GameCopy copy(dir.path(), "tavrinel");
    GameProcess first(copy, server);
    unsigned long splash = session.WaitForSplash(20s);
    ASSERT_NE(splash, 0u) << first.Err();

    // The second start asks the first copy to bring its shown window (the splash while it
    // loads, the display once that is open) over another program's. On a slow machine the
    // first copy can move from one to the other while the second is starting: that round
    // shows nothing, and the cover goes up again over the window then shown.
    bool cameForward = false;
    for (int round = 0; round < 3 && !cameForward; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const unsigned long shownDisplay = watch.FindMapped(GAME_WINDOW_CLASS, DISPLAY_WIDTH, DISPLAY_HEIGHT);
        const unsigned long shown = shownDisplay ? shownDisplay : splash;
        Cover cover(server);
        unsigned long covering = 0;
        ASSERT_TRUE(watch.WaitFor(
            [&] {
                std::vector<unsigned long> stack = watch.MappedStack();
                for (const XWindowInfo& w : watch.Windows())
                    if (w.mapped && w.resClass == "XLogo" && !stack.empty() && stack.back() == w.id) covering = w.id;
                return covering != 0;
            },
            10s))
            << "x11-apps' xlogo is needed (scripts/deps.sh installs it)";

        GameProcess second(copy, server);
        EXPECT_EQ(second.Wait(20s), 0) << second.Err();
        EXPECT_EQ(second.Err(), "");
        cameForward = watch.WaitFor(
            [&] {
                std::vector<unsigned long> stack = watch.MappedStack();
                return !stack.empty() && stack.back() == shown;
            },
            10s);
        const bool displayOpenedMeanwhile =
            !shownDisplay && watch.FindMapped(GAME_WINDOW_CLASS, DISPLAY_WIDTH, DISPLAY_HEIGHT) != 0;
        ASSERT_TRUE(cameForward || displayOpenedMeanwhile) << "the first copy's window came over the other program";
    }
    EXPECT_TRUE(cameForward) << "the first copy's window came over the other program";
    int splashes = 0;
    for (const XWindowInfo& w : watch.Windows())
        if (w.resClass == GAME_WINDOW_CLASS && w.width == SPLASH_WIDTH && w.height == SPLASH_HEIGHT) ++splashes;
    EXPECT_EQ(splashes, 1) << "the refused copy showed nothing";
    unsigned long display = session.WaitForDisplay(20s);
    ASSERT_NE(display, 0u) << first.Err();
    EXPECT_EQ(session.Quit(first, display, 30s), 0) << first.Err();
}

TEST(SingleInstanceRun, CopiesWhosePathsDifferInAKeptCharacterRunTogetherEachWithItsOwnRecords) {
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    XWatch watch(server);
    TempDir dir;
    GameCopy a(dir.path(), "copyA"), b(dir.path(), "copyB");
    ASSERT_NE(ClassNameOf(a), ClassNameOf(b));
    GameProcess first(a, server);
    GameProcess second(b, server);
    // Both splashes are on the screen at once.
    EXPECT_TRUE(watch.WaitFor(
        [&] {
            int mapped = 0;
            for (const XWindowInfo& w : watch.Windows())
                if (w.mapped && w.width == SPLASH_WIDTH && w.height == SPLASH_HEIGHT) ++mapped;
            return mapped == 2;
        },
        20s));
    // Each is left through its own window, the top one first.
    GameSession session(server, watch);
    auto end = std::chrono::steady_clock::now() + 60s;
    while ((first.Running() || second.Running()) && std::chrono::steady_clock::now() < end) {
        unsigned long display = session.TopDisplay();
        if (!display) {
            watch.WaitFor([] { return false; }, 100ms);
            continue;
        }
        const int pid = watch.WindowPid(display);
        GameProcess& game = pid == first.Pid() || (pid != second.Pid() && first.Running()) ? first : second;
        session.Quit(game, display, 30s);
    }
    EXPECT_EQ(first.Wait(1s), 0) << first.Err();
    EXPECT_EQ(second.Wait(1s), 0) << second.Err();
    for (const GameCopy* copy : {&a, &b}) {
        SCOPED_TRACE(copy->Folder().string());
        for (const char* file : {"states.rec", "player.rec", "weapon.rec", "arena.rec", "keyboard.rec", "dabber.log"})
            EXPECT_TRUE(fs::exists(copy->File(file))) << file;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "states.rec")) << "each writes into its own folder only";
}

}  // namespace
