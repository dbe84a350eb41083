// The game's own launch (the LAN machine program, tests/programs/lan_peer.cpp) against a
// hostile or broken machine on loopback: a host that is killed in the join wait or in the
// match, enumeration answers that are full, impossible or never served.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hostile.h"

namespace fs = std::filesystem;

namespace {

using namespace hostile;
using Ms = std::chrono::milliseconds;

void CopyRuntime(const fs::path& to) {
    for (const fs::directory_entry& e : fs::directory_iterator(TAVRINEL_RUN_DIR)) {
        if (e.path().extension() == ".rec" || e.path().filename() == "dabber.log") continue;
        fs::create_symlink(e.path(), to / e.path().filename());
    }
}

struct Machine {
    TempDir run;
    std::unique_ptr<Running> program;
    Machine(uint16_t discovery, const std::vector<std::string>& args) {
        CopyRuntime(run.path());
        const std::vector<std::string> env = {"TAVRINEL_LAN_ADDRESS=127.255.255.255",
                                              "TAVRINEL_LAN_PORT=" + std::to_string(discovery),
                                              "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "LP_NUM_THREADS=1"};
        program = std::make_unique<Running>(TAVRINEL_LAN_PEER, args, env, run.path().string());
    }
    bool InMatch(int ms) {
        auto start = Clock::now();
        while (!fs::exists(run.path() / "in_match") && Since(start) < ms) std::this_thread::sleep_for(Ms(20));
        return fs::exists(run.path() / "in_match");
    }
};

TEST(LanHostileLaunch, AGameClientLeavesItsMatchSoonAfterItsHostIsKilledAndPlaysFreeForAll) {
    uint16_t discovery = FreeDiscoveryPort();
    Running host = Hostile({"host", std::to_string(discovery), "0"});  // it offers Capture The Flag
    ASSERT_GT(host.Number("HOSTING "), 0);
    Machine client(discovery, {"2", "0"});
    ASSERT_TRUE(client.InMatch(60000)) << client.program->Out();
    std::string self = client.program->Line("SELF ");
    EXPECT_NE(self.find(" HOST 0 "), std::string::npos) << self;
    EXPECT_NE(self.find(" TYPE 3"), std::string::npos) << "a network match is a free-for-all: " << self;
    client.program->Line("ALL ", 20000);  // the host is in its match
    host.Kill();
    auto killed = Clock::now();
    std::string end = client.program->Line("END ", 60000);
    int left = Since(killed);
    std::printf("a client left its match %d ms after its host was killed\n", left);
    EXPECT_EQ(end.rfind("END hostleft", 0), 0u) << end;
    EXPECT_LT(left, 15000);
}

TEST(LanHostileLaunch, AJoiningGameClientGivesUpSoonAfterItsHostIsKilled) {
    uint16_t discovery = FreeDiscoveryPort();
    Running host = Hostile({"host", std::to_string(discovery), "silent"});
    ASSERT_GT(host.Number("HOSTING "), 0);
    Machine client(discovery, {"2", "0"});
    ASSERT_GT(host.Number("JOINED ", 60000), 0);
    host.Kill();
    auto killed = Clock::now();
    std::string end = client.program->Line("END ", 70000);
    int left = Since(killed);
    std::printf("a joining client gave up %d ms after its host was killed\n", left);
    EXPECT_EQ(end, "END nomatch");
    EXPECT_LT(left, 15000);
}

TEST(LanHostileLaunch, AGameMachineHostsWhenEverySessionItHearsOfIsFullOrImpossible) {
    uint16_t discovery = FreeDiscoveryPort();
    Running answers = Hostile({"answer", std::to_string(discovery), "60000", "impossible", "full"});
    ASSERT_EQ(answers.Number("ANSWERING "), 7);
    Machine machine(discovery, {"1", "0", "leave"});
    std::string self = machine.program->Line("SELF ", 60000);
    EXPECT_NE(self.find(" HOST 1 "), std::string::npos) << self;
    EXPECT_EQ(machine.program->Line("END ", 60000), "END esc");
}

TEST(LanHostileLaunch, AGameClientWhoseJoinFailsTriesTheNextSession) {
    uint16_t hostDiscovery = FreeDiscoveryPort(), discovery = FreeDiscoveryPort();
    Machine host(hostDiscovery, {"2", "0", "leave"});
    ASSERT_TRUE(host.InMatch(60000));
    // The client hears of a session that is never there first, then of the real one.
    Running answers =
        Hostile({"answer", std::to_string(discovery), "60000", "dead", "relay:" + std::to_string(hostDiscovery)});
    ASSERT_EQ(answers.Number("ANSWERING "), 1);
    Machine client(discovery, {"2", "0"});
    std::string all = client.program->Line("ALL ", 60000);
    EXPECT_FALSE(all.empty()) << "the client plays the real host's match";
    EXPECT_EQ(client.program->Line("END ", 60000).rfind("END hostleft", 0), 0u);
}

TEST(LanHostileLaunch, AGameClientLeavesSessionsThatWelcomeItAndNeverAnswerAndPlaysTheRealHostsMatch) {
    uint16_t hostDiscovery = FreeDiscoveryPort();
    Machine host(hostDiscovery, {"2", "0", "leave"});
    ASSERT_TRUE(host.InMatch(60000));
    // Eight sessions that welcome a joiner and never answer it are heard of before the real
    // host, in every answer.
    Running fakes = Hostile({"roster", "90000", "silent:" + std::to_string(hostDiscovery)});
    long discovery = fakes.Number("DISCOVERY ");
    ASSERT_GT(discovery, 0);
    auto start = Clock::now();
    Machine client(uint16_t(discovery), {"2", "0"});
    bool inMatch = client.InMatch(30000);
    int took = Since(start);
    std::printf("beside sessions that never answer, a client was %s its real host's match after %d ms\n",
                inMatch ? "in" : "not in", took);
    ASSERT_TRUE(inMatch) << client.program->Out();
    EXPECT_LT(took, 15000);
    EXPECT_FALSE(client.program->Line("ALL ", 60000).empty()) << "the client plays the real host's match";
    EXPECT_EQ(client.program->Line("END ", 60000).rfind("END hostleft", 0), 0u);
}

TEST(LanHostileLaunch, AGameClientTriesTheRealHostSoonWhateverMachinesThatWelcomeAndNeverAnswerItHearsFirst) {
    // Machines of their own, each with one session that welcomes a joiner and never answers
    // it, heard of before the real host in every answer: as many as a client records, and
    // fewer.
    for (int count : {8, 4}) {
        uint16_t hostDiscovery = FreeDiscoveryPort();
        Machine host(hostDiscovery, {"2", "0", "leave"});
        ASSERT_TRUE(host.InMatch(60000));
        Running fakes = Hostile({"machines", std::to_string(count), "90000", std::to_string(hostDiscovery)});
        long discovery = fakes.Number("DISCOVERY ");
        ASSERT_GT(discovery, 0);
        auto start = Clock::now();
        Machine client(uint16_t(discovery), {"2", "0"});
        bool inMatch = client.InMatch(30000);
        int took = Since(start);
        std::printf("beside %d machines that never answer, a client was %s its real host's match after %d ms\n", count,
                    inMatch ? "in" : "not in", took);
        ASSERT_TRUE(inMatch) << client.program->Out() << fakes.Out();
        EXPECT_LT(took, 15000) << fakes.Out();
        EXPECT_FALSE(client.program->Line("ALL ", 60000).empty()) << "the client plays the real host's match";
    }
}

TEST(LanHostileLaunch, AGameClientThatCanJoinNoSessionPlaysNoMatchAtOnce) {
    uint16_t discovery = FreeDiscoveryPort();
    Running answers = Hostile({"answer", std::to_string(discovery), "90000", "dead"});
    ASSERT_EQ(answers.Number("ANSWERING "), 1);
    auto start = Clock::now();
    Machine client(discovery, {"2", "0"});
    EXPECT_EQ(client.program->Line("END ", 90000), "END nomatch");
    int ended = Since(start);
    std::printf("a machine whose only session could not be joined ended after %d ms\n", ended);
    EXPECT_LT(ended, 30000) << "not after the whole wait for a reply";
}

}  // namespace
