// The game told to end by a signal, as a desktop logout or a kill does: wherever it is (a
// logo screen, the intro, a menu, a screen taking text, a match, the wait for a host's
// reply) it ends with exit code 0, its settings and records written, as after WM_QUIT; a
// second signal soon after the first does not cut that short.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "e2e/game_run.h"
#include "e2e/screen_walk.h"
#include "e2e/way_out.h"
#include "lan/hostile.h"
#include "platform/messages.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(SignalRun, TermIntAndHangUpEndTheGameAsAClosedWindowDoes) {
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(number));
        TempDir dir;
        GameCopy copy(dir.path(), "tavrinel");
        WriteSettingsToReplace(copy);
        XWatch watch(server);
        GameSession session(server, watch);
        GameProcess game(copy, server);
        ASSERT_NE(session.WaitForDisplay(20s), 0u) << game.Err();
        ASSERT_EQ(kill(game.Pid(), number), 0);
        EXPECT_EQ(game.Wait(30s), 0) << game.Err();
        ExpectWrittenAtTheEnd(copy);
    }
}

struct Stage {
    XServer server;
    TempDir dir;
    GameCopy copy{dir.path(), "tavrinel"};
    // For the join wait: a host that lets the game join and never answers its requests.
    std::unique_ptr<hostile::Running> host;
    std::vector<std::string> env;
};

class SignalIn : public testing::TestWithParam<std::tuple<Place, int>> {};

TEST_P(SignalIn, EndsTheGameWithZeroAndItsSettingsAndRecordsWritten) {
    const auto [place, number] = GetParam();
    Stage stage;
    ASSERT_TRUE(stage.server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    WriteSettingsToReplace(stage.copy);
    if (place == PLACE_JOIN_WAIT) {
        const uint16_t discovery = hostile::FreeDiscoveryPort();
        stage.host = std::make_unique<hostile::Running>(
            TAVRINEL_LAN_HOSTILE, std::vector<std::string>{"host", std::to_string(discovery), "silent"});
        ASSERT_GT(stage.host->Number("HOSTING "), 0);
        stage.env = {"TAVRINEL_LAN_ADDRESS=127.255.255.255", "TAVRINEL_LAN_PORT=" + std::to_string(discovery)};
    }
    {
        WalkedGame run(stage.server, stage.copy, stage.env);
        ASSERT_TRUE(Reach(place, run, stage.host.get())) << run.walk.fault << "\n" << run.game.Err();
        ASSERT_TRUE(run.game.Running());
        const Clock::time_point sent = Clock::now();
        ASSERT_EQ(kill(run.game.Pid(), number), 0);
        const int code = run.game.Wait(60s);
        const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
        std::printf("%s in %s: exit code %d after %ld ms\n", strsignal(number), PLACE_NAMES[place], code, ms);
        ASSERT_EQ(code, 0) << "the game did not end by itself (-2: still running, killed)\n" << run.game.Err();
    }
    ExpectWrittenAtTheEnd(stage.copy);
}

std::string CaseName(const testing::TestParamInfo<std::tuple<Place, int>>& info) {
    const int number = std::get<1>(info.param);
    return std::string(PLACE_NAMES[std::get<0>(info.param)]) + (number == SIGTERM  ? "Term"
                                                                : number == SIGINT ? "Int"
                                                                                   : "HangUp");
}

INSTANTIATE_TEST_SUITE_P(Places, SignalIn,
                         testing::Combine(testing::Values(PLACE_LOGO, PLACE_INTRO, PLACE_MAIN_MENU, PLACE_TEXT_ENTRY,
                                                          PLACE_MATCH, PLACE_JOIN_WAIT),
                                          testing::Values(SIGTERM, SIGINT, SIGHUP)),
                         CaseName);

// Two signals close together: a session that ends sends SIGTERM and SIGHUP at once, and an
// impatient user sends SIGTERM again 0.3 s later. The game on its way out keeps its grace, writes its
// files first and ends by itself (0); only past the grace may the later signal end it (-1),
// and still with every file written and none left half made.
enum Pair { PAIR_TERM_THEN_HANGUP, PAIR_TERM_TWICE };

// Whether the process has the signal pending (sent, not yet taken by a handler).
bool Pending(int pid, int number) {
    const std::string status = ReadWholeFile("/proc/" + std::to_string(pid) + "/status");
    const uint64_t bit = uint64_t(1) << (number - 1);
    for (const char* field : {"\nSigPnd:", "\nShdPnd:"}) {
        const size_t at = status.find(field);
        if (at == std::string::npos) return true;
        if (std::stoull(status.substr(at + std::strlen(field)), nullptr, 16) & bit) return true;
    }
    return false;
}

// A way out as slow as a loaded machine makes it: once the game has taken the first signal
// it is stopped for the 0.3 s until the second comes, and goes on with that one pending.
bool SecondSignalWhileOnTheWayOut(GameProcess& game, int number) {
    const auto end = Clock::now() + 30s;
    while (Pending(game.Pid(), SIGTERM)) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    // A way out quicker than this look leaves nothing to hold.
    if (!game.Running()) return true;
    if (!game.Stop()) return false;
    std::this_thread::sleep_for(300ms);
    return kill(game.Pid(), number) == 0 && game.Continue();
}

class TwoSignalsIn : public testing::TestWithParam<std::tuple<Place, Pair>> {};

TEST_P(TwoSignalsIn, LeaveTheSettingsAndEveryRecordWritten) {
    const auto [place, pair] = GetParam();
    Stage stage;
    ASSERT_TRUE(stage.server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    WriteSettingsToReplace(stage.copy);
    {
        WalkedGame run(stage.server, stage.copy);
        ASSERT_TRUE(Reach(place, run, nullptr)) << run.walk.fault << "\n" << run.game.Err();
        ASSERT_TRUE(run.game.Running());
        const Clock::time_point sent = Clock::now();
        ASSERT_EQ(kill(run.game.Pid(), SIGTERM), 0);
        if (pair == PAIR_TERM_TWICE)
            ASSERT_TRUE(SecondSignalWhileOnTheWayOut(run.game, SIGTERM)) << run.game.Err();
        else
            ASSERT_EQ(kill(run.game.Pid(), SIGHUP), 0);
        const int code = run.game.Wait(60s);
        const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
        std::printf("%s in %s: exit code %d after %ld ms\n",
                    pair == PAIR_TERM_TWICE ? "SIGTERM twice" : "SIGTERM and SIGHUP", PLACE_NAMES[place], code, ms);
        ASSERT_NE(code, -2) << "the game was still running a minute later\n" << run.game.Err();
        // The grace runs from the first signal, which came after `sent`.
        if (code == -1) {
            EXPECT_GE(ms, platform::QUIT_GRACE_SECONDS * 1000) << "ended within the grace";
        }
    }
    ExpectWrittenAtTheEnd(stage.copy);
    EXPECT_EQ(TemporariesLeft(stage.copy), std::vector<std::string>{}) << "a save was cut short";
}

std::string PairName(const testing::TestParamInfo<std::tuple<Place, Pair>>& info) {
    return std::string(PLACE_NAMES[std::get<0>(info.param)]) +
           (std::get<1>(info.param) == PAIR_TERM_TWICE ? "TermTwice" : "TermThenHangUp");
}

INSTANTIATE_TEST_SUITE_P(Places, TwoSignalsIn,
                         testing::Values(std::make_tuple(PLACE_MAIN_MENU, PAIR_TERM_THEN_HANGUP),
                                         std::make_tuple(PLACE_CONFIG, PAIR_TERM_THEN_HANGUP),
                                         std::make_tuple(PLACE_TEXT_ENTRY, PAIR_TERM_THEN_HANGUP),
                                         std::make_tuple(PLACE_MATCH, PAIR_TERM_THEN_HANGUP),
                                         std::make_tuple(PLACE_MAIN_MENU, PAIR_TERM_TWICE),
                                         std::make_tuple(PLACE_MATCH, PAIR_TERM_TWICE)),
                         PairName);

}  // namespace
