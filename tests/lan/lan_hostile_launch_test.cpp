// The game's own launch (the LAN machine program, tests/programs/lan_peer.cpp) against a
// hostile or broken machine on loopback: a host that is killed in the join wait or in the
// match, enumeration answers that are full, impossible or never served, and every attack at
// once.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/loopback_port.h"
#include "common/resident_memory.h"
#include "hostile.h"
#include "platform/lan_session.h"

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
                                              "TAVRINEL_LAN_LOCAL=" + LoopbackAddress(),
                                              "SDL_VIDEODRIVER=offscreen",
                                              "SDL_AUDIODRIVER=dummy",
                                              "LP_NUM_THREADS=1"};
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

TEST(LanHostileLaunch, AGameMachineHostsWhenEverySessionItHearsOfIsImpossibleAndAfterItsWaitWhenOneIsFull) {
    // Sessions no host would name are nobody's: the machine hosts once it has asked for its
    // few seconds. A full one may free a seat: it waits for one as long as a join waits for
    // its host (60 s), then hosts.
    struct Case {
        const char* what;
        std::vector<std::string> answers;
        int atLeastMs, withinMs;
    };
    const Case cases[] = {
        {"impossible sessions", {"impossible"}, 0, 30000},
        {"impossible sessions and a full one", {"impossible", "full"}, 55000, 100000},
    };
    for (const Case& c : cases) {
        uint16_t discovery = FreeDiscoveryPort();
        std::vector<std::string> args = {"answer", std::to_string(discovery), "110000"};
        args.insert(args.end(), c.answers.begin(), c.answers.end());
        Running answers = Hostile(args);
        ASSERT_GT(answers.Number("ANSWERING "), 0) << c.what;
        auto start = Clock::now();
        Machine machine(discovery, {"1", "0", "leave"});
        std::string self = machine.program->Line("SELF ", c.withinMs);
        int took = Since(start);
        std::printf("hearing of %s, a machine hosted after %d ms\n", c.what, took);
        EXPECT_NE(self.find(" HOST 1 "), std::string::npos) << c.what << ": " << self;
        EXPECT_GE(took, c.atLeastMs) << c.what;
        EXPECT_EQ(machine.program->Line("END ", 60000), "END esc") << c.what;
    }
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

TEST(LanHostileLaunch, AGameClientTriesTheRealHostSoonWhateverMachinesThatWelcomeAndNeverAnswerItHearsFirst) {
    // Sessions that welcome a joiner and never answer it, heard of before the real host in
    // every answer: eight named by one machine; machines of their own (each on an address of
    // its own), each with one such session, as many as a client records, and fewer; as many, with the client's next
    // asking after it tried them all missing the real host's answer; more than it records,
    // on 16 addresses; machines that take the connection and never welcome; a machine
    // naming the real host's own instance; and no machine, beside a flood of queries to the
    // real host from many sockets, each on an address of its own.
    struct Case {
        const char* what;
        std::vector<std::string> args;  // the hostile machine's, before the real host's discovery port
        const char* kind;               // after it
        int addresses;                  // the hostile machines' addresses
        bool toTheEnd;                  // the client is followed until the host has left
        int floodSockets = 0;           // a flood of queries to the real host, from that many sockets
    };
    const Case cases[] = {
        {"eight sessions of one machine", {"roster", "90000"}, "", 1, true},
        {"8 machines", {"machines", "8", "90000"}, "", 8, false},
        {"4 machines", {"machines", "4", "90000"}, "", 4, false},
        {"8 machines", {"machines", "8", "90000"}, "hush", 8, false},
        {"16 machines on 16 addresses", {"machines", "16", "90000"}, "", 16, false},
        {"64 machines on 16 addresses", {"machines", "64", "90000"}, "", 16, false},
        {"8 machines on 8 addresses that never welcome", {"machines", "8", "90000"}, "mute", 8, false},
        {"16 machines on 16 addresses that never welcome", {"machines", "16", "90000"}, "mute", 16, false},
        {"a machine naming the real host's instance", {"machines", "1", "90000"}, "impostor", 1, false},
        {"no machine beside a query flood from 40 sockets", {"machines", "0", "90000"}, "", 1, false, 40},
    };
    for (const Case& c : cases) {
        uint16_t hostDiscovery = FreeDiscoveryPort();
        Machine host(hostDiscovery, {"2", "0", "leave"});
        ASSERT_TRUE(host.InMatch(60000)) << c.what;
        // (No flood: one of no time.) The flood's sockets each on an address of its own, none
        // of them the fakes' or the client's: those are handed out after the flood's.
        Running flood = Hostile({"queries", std::to_string(hostDiscovery), c.floodSockets ? "20000" : "0",
                                 std::to_string(std::max(c.floodSockets, 1))},
                                std::max(c.floodSockets, 16));
        std::vector<std::string> args = c.args;
        // The one machine passes on the real host's answer after its own eight.
        args.push_back(args[0] == "roster" ? "silent:" + std::to_string(hostDiscovery) : std::to_string(hostDiscovery));
        if (*c.kind) args.push_back(c.kind);
        Running fakes = Hostile(args, c.addresses);
        long discovery = fakes.Number("DISCOVERY ");
        ASSERT_GT(discovery, 0) << c.what;
        auto start = Clock::now();
        Machine client(uint16_t(discovery), {"2", "0"});
        bool inMatch = client.InMatch(30000);
        int took = Since(start);
        std::printf("beside %s%s, a client was %s its real host's match after %d ms\n", c.what,
                    std::string(c.kind) == "hush" ? " and a missed answer" : "", inMatch ? "in" : "not in", took);
        if (std::string(c.kind) == "hush") {
            // Once every machine has welcomed the client, its next asking misses the real
            // host's answer (on a loaded machine one may fail the join before it welcomes,
            // and the client reaches the host at its next asking).
            bool allWelcomed = true;
            for (int i = 0; i < 8; ++i)
                allWelcomed =
                    allWelcomed && fakes.Out().find("WELCOMED " + std::to_string(i) + " ") != std::string::npos;
            if (allWelcomed) {
                EXPECT_FALSE(fakes.Line("HUSHED ", 0).empty()) << "the real host's answer was missed once";
            }
        }
        ASSERT_TRUE(inMatch) << c.what << "\n" << client.program->Out() << fakes.Out();
        EXPECT_LT(took, 15000) << c.what << "\n" << fakes.Out();
        EXPECT_FALSE(client.program->Line("ALL ", 60000).empty())
            << "the client plays the real host's match: " << c.what;
        if (c.toTheEnd) {
            EXPECT_EQ(client.program->Line("END ", 60000).rfind("END hostleft", 0), 0u) << c.what;
        }
    }
}

TEST(LanHostileLaunch, AGameClientJoinsAHostSlowerThanItsFirstTriesBesideMachinesThatNeverAnswer) {
    // The host answers joins only three seconds after the client first joined it, as one
    // loading its level: two machines that welcome and never answer are heard of after it.
    uint16_t hostDiscovery = FreeDiscoveryPort();
    Running host = Hostile({"host", std::to_string(hostDiscovery), "2", "3000"});
    ASSERT_GT(host.Number("HOSTING "), 0);
    Running fakes = Hostile({"machines", "2", "90000", std::to_string(hostDiscovery), "late"}, 2);
    long discovery = fakes.Number("DISCOVERY ");
    ASSERT_GT(discovery, 0);
    auto start = Clock::now();
    Machine client(uint16_t(discovery), {"2", "0"});
    bool inMatch = client.InMatch(40000);
    int took = Since(start);
    std::printf(
        "a host answering joins 3 s late beside 2 machines that never answer: the client was %s its match "
        "after %d ms\n",
        inMatch ? "in" : "not in", took);
    ASSERT_TRUE(inMatch) << client.program->Out() << host.Out() << fakes.Out();
    EXPECT_LT(took, 20000);
}

// An honest client of a slow machine, or of a slow host, made slow as a loaded machine is:
// one thread held (the session's own goes on). `clientHeld`: the client's game thread from
// just after its player's creation; `hostHeld`: the host's match loop from the client's
// creation; `hostLoading`: the host's match answers joins only that long after it.
void JoinsDespiteASlowMachine(const char* what, int clientHeld, int hostHeld, int hostLoading) {
    uint16_t discovery = FreeDiscoveryPort();
    Running host =
        Hostile({"host", std::to_string(discovery), "2", std::to_string(hostLoading), std::to_string(hostHeld)});
    ASSERT_GT(host.Number("HOSTING "), 0);
    std::vector<std::string> args = {"2", "0"};
    if (clientHeld) args.push_back("held:" + std::to_string(clientHeld));
    auto start = Clock::now();
    Machine client(discovery, args);
    bool inMatch = client.InMatch(90000);
    int took = Since(start);
    std::printf("%s: the client was %s its host's match after %d ms\n", what, inMatch ? "in" : "not in", took);
    ASSERT_TRUE(inMatch) << what << "\n" << client.program->Out() << host.Out();
    EXPECT_FALSE(client.program->Line("ALL ", 30000).empty()) << what << ": it plays the host's match";
    if (clientHeld) {
        EXPECT_FALSE(client.program->Line("HELD ", 0).empty()) << what;
    }
}

TEST(LanHostileLaunch, AClientWhoseGameThreadIsHeldAfterItsPlayersCreationKeepsItsSeatAndJoins) {
    JoinsDespiteASlowMachine("the client's game held 10.5 s", 10500, 0, 0);
    JoinsDespiteASlowMachine("the client's game held 12 s", 12000, 0, 0);
}

TEST(LanHostileLaunch, AClientOfAHostWhoseMatchLoopIsHeldKeepsItsSeatAndJoins) {
    JoinsDespiteASlowMachine("the host's match held 12 s", 0, 12000, 0);
}

TEST(LanHostileLaunch, AClientOfAHostAnswering40SecondsLateKeepsItsSeatAndJoins) {
    JoinsDespiteASlowMachine("the host's match held 40 s", 0, 40000, 0);
    JoinsDespiteASlowMachine("the host's level loading for 40 s", 0, 0, 40000);
}

TEST(LanHostileLaunch, AGameClientEndsAtOnceOnAQuitSignalWhileItsJoinOrItsPlayersCreationWaits) {
    // The only session found takes the connection and never welcomes, or welcomes and
    // never answers the player's creation: the client waits as long as a host may take.
    for (const char* kind : {"mute", "ungranted"}) {
        Running fakes = Hostile({"machines", "1", "90000", std::to_string(FreeDiscoveryPort()), kind});
        long discovery = fakes.Number("DISCOVERY ");
        ASSERT_GT(discovery, 0);
        Machine client(uint16_t(discovery), {"2", "0"});
        ASSERT_FALSE(fakes.Line(std::string(kind) == "mute" ? "HELLO 0 " : "CREATE 0 ", 30000).empty())
            << client.program->Out();
        std::this_thread::sleep_for(Ms(300));
        kill(client.program->pid, SIGTERM);
        auto signalled = Clock::now();
        std::string end = client.program->Line("END ", 60000);
        int took = Since(signalled);
        std::printf("a client whose only session %s ended %d ms after a quit signal\n",
                    std::string(kind) == "mute" ? "never welcomes" : "never answers its creation", took);
        EXPECT_EQ(end, "END nomatch") << kind;
        EXPECT_LT(took, 3000) << kind << ": not after the wait";
    }
}

TEST(LanHostileLaunch, AGameClientAskingAgainForAHostItNeverHearsEndsAtOnceOnAQuitSignal) {
    // Eight machines that welcome a joiner and never answer it, heard of beside a host whose
    // match never answers either (a join asks several of them side by side, so the host may
    // be joined early): after it has tried them all, the client asks again and again.
    uint16_t hostDiscovery = FreeDiscoveryPort();
    Running host = Hostile({"host", std::to_string(hostDiscovery), "silent"});
    ASSERT_GT(host.Number("HOSTING "), 0);
    Running fakes = Hostile({"machines", "8", "90000", std::to_string(hostDiscovery)});
    long discovery = fakes.Number("DISCOVERY ");
    ASSERT_GT(discovery, 0);
    Machine client(uint16_t(discovery), {"2", "0"});
    ASSERT_FALSE(fakes.Line("WELCOMED 0 ", 15000).empty()) << client.program->Out();
    ASSERT_FALSE(fakes.Line("WELCOMED 7 ", 30000).empty()) << client.program->Out();
    // Past the last machine's second and a few askings more.
    std::this_thread::sleep_for(Ms(3000));
    ASSERT_TRUE(client.program->Out().find("END ") == std::string::npos) << "still asking: " << client.program->Out();
    kill(client.program->pid, SIGTERM);
    auto signalled = Clock::now();
    std::string end = client.program->Line("END ", 60000);
    int took = Since(signalled);
    std::printf("a client asking again ended %d ms after a quit signal\n", took);
    EXPECT_EQ(end, "END nomatch");
    EXPECT_LT(took, 3000);
}

TEST(LanHostileLaunch, AGameClientTryingMoreSessionsThanItRecordsEndsAtOnceOnAQuitSignal) {
    // A hundred sessions nobody serves, more than a client remembers struck off: it tries
    // the eight it records, asks again for the others, and so on.
    Running answers = Hostile({"answer", "0", "90000", "many:100"});
    long discovery = answers.Number("DISCOVERY ");
    ASSERT_GT(discovery, 0);
    Machine client(uint16_t(discovery), {"2", "0"});
    std::this_thread::sleep_for(Ms(2500));
    ASSERT_TRUE(client.program->Out().find("END ") == std::string::npos) << "still trying: " << client.program->Out();
    kill(client.program->pid, SIGTERM);
    auto signalled = Clock::now();
    std::string end = client.program->Line("END ", 70000);
    int took = Since(signalled);
    std::printf("a client trying sessions it cannot join ended %d ms after a quit signal\n", took);
    EXPECT_EQ(end, "END nomatch");
    EXPECT_LT(took, 3000);
}

TEST(LanHostileLaunch, AGameClientReachesTheRealHostBeside64SessionsNamingPortsNobodyServes) {
    // Sixty-four answers, each from an address of its own, each naming a session at a port
    // nobody serves, heard of before the real host's in every answer.
    uint16_t hostDiscovery = FreeDiscoveryPort();
    Machine host(hostDiscovery, {"2", "0", "leave"});
    ASSERT_TRUE(host.InMatch(60000));
    Running answers = Hostile({"answer", "0", "90000", "machines:64", "relay:" + std::to_string(hostDiscovery)});
    long discovery = answers.Number("DISCOVERY ");
    ASSERT_GT(discovery, 0);
    auto start = Clock::now();
    Machine client(uint16_t(discovery), {"2", "0"});
    bool inMatch = client.InMatch(70000);
    int took = Since(start);
    std::printf("beside 64 sessions nobody serves, a client was %s its real host's match after %d ms\n",
                inMatch ? "in" : "not in", took);
    ASSERT_TRUE(inMatch) << client.program->Out();
    EXPECT_LT(took, 15000);
    EXPECT_FALSE(client.program->Line("ALL ", 60000).empty()) << "the client plays the real host's match";
}

TEST(LanHostileLaunch, AGameClientThatCanJoinNoSessionAsksAgainForItsWholeWaitAndPlaysNoMatch) {
    // A host's machine may miss a connection as it misses an asking: a join that fails is
    // tried again, and the machine asks again, until the wait for a host is over.
    uint16_t discovery = FreeDiscoveryPort();
    Running answers = Hostile({"answer", std::to_string(discovery), "110000", "dead"});
    ASSERT_EQ(answers.Number("ANSWERING "), 1);
    auto start = Clock::now();
    Machine client(discovery, {"2", "0"});
    EXPECT_EQ(client.program->Line("END ", 100000), "END nomatch");
    int ended = Since(start);
    std::printf("a machine whose only session could not be joined ended after %d ms\n", ended);
    EXPECT_GE(ended, 55000) << "not before the wait for a host is over";
}

uint32_t Word(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

TEST(LanHostileLaunch, EveryAttackAtOnceDelaysNoHonestPeerGrowsNobodyAndKeepsNoClientFromTheRealHost) {
    // The real host, the game's host as the session layer makes it, and an honest machine of
    // this process joined to it.
    uint16_t hostDiscovery = FreeDiscoveryPort();
    Running host = Hostile({"host", std::to_string(hostDiscovery), "3"});
    ASSERT_GT(host.Number("HOSTING "), 0);
    std::istringstream session(host.Line("SESSION ").substr(8));
    std::string port, instance;
    session >> port >> instance;
    ASSERT_FALSE(instance.empty());
    platform::LanSettings settings;
    settings.discoveryAddress = "127.255.255.255";
    settings.discoveryPort = hostDiscovery;
    settings.enumerateMs = 300;
    platform::LanSession honest(settings);
    std::vector<platform::LanSessionInfo> found;
    uint32_t honestId = 0;
    ASSERT_EQ(honest.EnumSessions(platform::Guid(), found), platform::DP_OK);
    ASSERT_FALSE(found.empty());
    ASSERT_EQ(honest.Join(found[0].instance), platform::DP_OK);
    ASSERT_EQ(honest.CreatePlayer("honest", 0, honestId), platform::DP_OK);
    std::vector<platform::LanPlayerInfo> players;
    honest.EnumPlayers(0, players);
    auto hostPlayer = std::find_if(players.begin(), players.end(), [](const auto& p) { return p.onHost; });
    ASSERT_NE(hostPlayer, players.end());
    const uint32_t hostId = hostPlayer->id;
    const size_t hostBefore = ResidentBytesOf(host.pid);

    // The seven attacks: unfinished fragments, hellos acknowledged slowly, handshakes never
    // completed, a player changed under a full share, creation and destruction in turn, a
    // flood of queries beside eight machines that welcome and never answer, and those
    // machines' unfinished fragments on the joiner.
    Running fragments = Hostile({"fragments", port, instance, "2", "25000"});
    Running hellos = Hostile({"hellos", port, instance, "4900", "25000"});
    Running pending = Hostile({"pending", port, "4", "25000"});
    Running rotate = Hostile({"rotate", port, instance, "25000"});
    Running churn = Hostile({"churn", port, instance, "400"});
    Running queries = Hostile({"queries", std::to_string(hostDiscovery), "25000"});
    Running fakes = Hostile({"machines", "8", "40000", std::to_string(hostDiscovery), "fragments"});
    long discovery = fakes.Number("DISCOVERY ");
    ASSERT_GT(discovery, 0);
    ASSERT_EQ(fragments.Number("JOINED "), 2);
    ASSERT_GT(hellos.Number("PLAYER "), 0);
    ASSERT_EQ(pending.Number("ASKED "), 4);
    ASSERT_GT(rotate.Number("PLAYER "), 0);
    ASSERT_GT(churn.Number("PLAYER "), 0);

    // Meanwhile the honest machine asks the host for its player's info again and again, and
    // both machines' memory is watched.
    std::atomic<bool> done{false};
    std::atomic<int> longest{0}, trips{0};
    std::atomic<bool> unanswered{false};
    std::thread asker([&] {
        while (!done) {
            uint8_t request[8];
            for (int i = 0; i < 4; ++i) request[i] = uint8_t(honestId >> (8 * i));
            const uint32_t infoRequest = 0x32, playerInfo = 0x16;
            for (int i = 0; i < 4; ++i) request[4 + i] = uint8_t(infoRequest >> (8 * i));
            auto sent = Clock::now();
            honest.Send(honestId, hostId, platform::DPSEND_GUARANTEED, request, sizeof request);
            bool answered = false;
            while (!answered && !done && Since(sent) < 20000) {
                uint8_t buffer[platform::LAN_MESSAGE_MAX];
                uint32_t from = 0, to = 0;
                size_t size = sizeof buffer;
                if (honest.Receive(from, to, platform::DPRECEIVE_ALL, buffer, size) != platform::DP_OK) {
                    std::this_thread::sleep_for(Ms(1));
                    continue;
                }
                answered = from == hostId && size >= 8 && Word(buffer + 4) == playerInfo;
            }
            if (!answered) {
                unanswered = !done;
                break;
            }
            longest = std::max(longest.load(), Since(sent));
            ++trips;
            std::this_thread::sleep_for(Ms(50));
        }
    });
    auto start = Clock::now();
    Machine client(uint16_t(discovery), {"2", "0"});
    // Its first join asks several sessions side by side: one of the machines welcomes it, or
    // the real host does first.
    while (Since(start) < 15000 && fakes.Out().find("WELCOMED ") == std::string::npos && !client.InMatch(0))
        std::this_thread::sleep_for(Ms(20));
    const size_t clientBefore = ResidentBytesOf(client.program->pid);
    size_t hostMost = hostBefore, clientMost = clientBefore;
    bool inMatch = false;
    int took = 0;
    // The client's memory while it tries the machines (until a second after the last one
    // welcomed it): its match, loaded later, is no growth of theirs.
    int triedAll = -1;
    while (Since(start) < 30000 && !inMatch) {
        inMatch = client.InMatch(0);
        took = Since(start);
        hostMost = std::max(hostMost, ResidentBytesOf(host.pid));
        if (triedAll < 0 && fakes.Out().find("WELCOMED 7 ") != std::string::npos) triedAll = Since(start);
        if (triedAll < 0 || Since(start) < triedAll + 1000)
            clientMost = std::max(clientMost, ResidentBytesOf(client.program->pid));
        std::this_thread::sleep_for(Ms(20));
    }
    // A little longer in the match, under the attacks still.
    for (auto after = Clock::now(); Since(after) < 2000; std::this_thread::sleep_for(Ms(20)))
        hostMost = std::max(hostMost, ResidentBytesOf(host.pid));
    done = true;
    asker.join();
    double hostGrown = double(hostMost - hostBefore) / (1 << 20),
           clientGrown = double(clientMost - clientBefore) / (1 << 20);
    std::printf(
        "every attack at once: the client was %s the real host's match after %d ms; the honest machine's "
        "longest of %d round trips %d ms; the host grew %.1f MiB, the client %.1f MiB while it tried the machines\n",
        inMatch ? "in" : "not in", took, trips.load(), longest.load(), hostGrown, clientGrown);
    EXPECT_TRUE(inMatch) << client.program->Out() << fakes.Out();
    EXPECT_LT(took, 15000);
    EXPECT_FALSE(unanswered.load()) << "every request answered";
    EXPECT_GT(trips.load(), 0);
    EXPECT_LT(longest.load(), 1000) << "the honest machine's round trip";
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(hostGrown, 64.0);
    EXPECT_LT(clientGrown, 64.0);
#endif
}

TEST(LanHostileLaunch, ConnectionsParkingFarFragmentsOrWalkingTheTransportKeepNoRealClientFromTheRealHost) {
    // Each attack goes on for the whole join: its connections, from addresses of their own,
    // are made again as soon as the host drops them.
    struct Case {
        const char* how;
        int connections;
        const char* what;
    };
    const Case cases[] = {
        {"silent-fragments", 8, "unreliable fragments naming 20,000 on, from eight addresses"},
        {"walk", 4, "commands put in order past 8,000 parked ones, from four addresses with players"},
        {"silent-walk", 8, "the same from eight addresses that never say hello"},
    };
    for (const Case& c : cases) {
        uint16_t hostDiscovery = FreeDiscoveryPort();
        Running host = Hostile({"host", std::to_string(hostDiscovery), "3"});
        ASSERT_GT(host.Number("HOSTING "), 0) << c.what;
        std::istringstream session(host.Line("SESSION ").substr(8));
        std::string port, instance;
        session >> port >> instance;
        ASSERT_FALSE(instance.empty()) << c.what;
        const size_t hostBefore = ResidentBytesOf(host.pid);
        std::atomic<bool> done{false};
        std::atomic<int> runs{0};
        const std::string local = "TAVRINEL_LAN_LOCAL=" + LoopbackAddress(c.connections) + "+";
        std::thread attack([&] {
            while (!done) {
                Running park(TAVRINEL_LAN_HOSTILE,
                             {"park", port, instance, std::to_string(c.connections), c.how, "3000"}, {local});
                ++runs;
                while (!done && !park.Wait(50)) {}
            }
        });
        std::this_thread::sleep_for(Ms(500));
        auto start = Clock::now();
        Machine client(hostDiscovery, {"2", "0"});
        bool inMatch = false;
        size_t hostMost = hostBefore;
        while (Since(start) < 30000 && !(inMatch = client.InMatch(0))) {
            hostMost = std::max(hostMost, ResidentBytesOf(host.pid));
            std::this_thread::sleep_for(Ms(20));
        }
        const int took = Since(start);
        for (auto after = Clock::now(); Since(after) < 2000; std::this_thread::sleep_for(Ms(20)))
            hostMost = std::max(hostMost, ResidentBytesOf(host.pid));
        done = true;
        attack.join();
        const double hostGrown = double(hostMost - hostBefore) / (1 << 20);
        std::printf("%s (%d runs): the client was %s the real host's match after %d ms; the host grew %.1f MiB\n",
                    c.what, runs.load(), inMatch ? "in" : "not in", took, hostGrown);
        EXPECT_TRUE(inMatch) << c.what << ": " << client.program->Out();
        EXPECT_LT(took, 15000) << c.what;
#ifndef __SANITIZE_ADDRESS__
        EXPECT_LT(hostGrown, 64.0) << c.what;
#endif
    }
}

}  // namespace
