// The launcher program itself, told to end by a signal as a desktop logout does: its window
// closes as Quit closes it and it ends with 0, also when a second signal follows at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "common/run_program.h"
#include "common/temp_dir.h"
#include "launcher_fixture.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Whether the process catches the signal now (its handler is in place), from /proc.
bool Catches(pid_t pid, int number) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (number - 1)) & 1;
    return false;
}

// Waits for the end; the exit code, -1 for a signal, -2 when the time ran out (it is killed).
int WaitForExit(pid_t pid, std::chrono::milliseconds limit) {
    const Clock::time_point end = Clock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (Clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -2;
        }
        std::this_thread::sleep_for(10ms);
    }
}

// SIGTERM alone, and SIGTERM with SIGHUP at once as a session that ends sends them: the
// second does not cut the way out short.
class LauncherSignals : public testing::TestWithParam<bool> {};

TEST_P(LauncherSignals, CloseTheWindowAndEndWithZero) {
    const bool hangUpToo = GetParam();
    TempDir dir;
    WriteWholeFile(dir.File("launcher.ini"), PageText("", {{4, 4, 20, 10, 4}}));
    WriteSolidBmp(dir.File("back.bmp"), 64, 48, {10, 20, 30, 255});
    const pid_t pid =
        SpawnProgram(std::string(TAVRINEL_RUN_DIR) + "/launcher", {}, dir.path().string(),
                     {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"}, dir.File("out"), dir.File("err"));
    ASSERT_GT(pid, 0);
    // Once it catches the signal, and a little more for the window to be made and the loop
    // entered (a signal before that is seen on the loop's first turn all the same).
    const Clock::time_point start = Clock::now();
    while (!Catches(pid, SIGTERM) && Clock::now() - start < 10s) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(Catches(pid, SIGTERM)) << "the launcher does not catch SIGTERM";
    std::this_thread::sleep_for(500ms);
    const Clock::time_point sent = Clock::now();
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    if (hangUpToo) ASSERT_EQ(kill(pid, SIGHUP), 0);
    const int code = WaitForExit(pid, 20s);
    std::printf("the launcher ended %ld ms after SIGTERM%s with %d\n",
                long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count()),
                hangUpToo ? " and SIGHUP" : "", code);
    EXPECT_EQ(code, 0) << "-1: killed by a signal\n" << ReadWholeFile(dir.File("err"));
}

INSTANTIATE_TEST_SUITE_P(LauncherRun, LauncherSignals, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "TermAndHangUp" : "Term");
                         });

}  // namespace
