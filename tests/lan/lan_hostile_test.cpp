// LAN sessions against a hostile or broken machine on loopback: the hostile program of
// tests/programs/lan_hostile.cpp floods, holds connections without playing, asks for every
// seat, answers enumerations with sessions no host has, adds more players than seats, or
// hosts and is killed. The honest machines are sessions of this process; what is measured
// is printed for the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "hostile.h"
#include "platform/lan_session.h"

namespace {

using namespace platform;
using namespace hostile;
using Ms = std::chrono::milliseconds;

uint32_t Word(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void PutWord(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

LanSettings Loopback(uint16_t discoveryPort = 0) {
    LanSettings settings;
    settings.discoveryAddress = "127.255.255.255";
    settings.discoveryPort = discoveryPort;
    settings.enumerateMs = 300;
    settings.replyWaitMs = 3000;
    return settings;
}

std::string Hex(const Guid& guid) {
    char text[33];
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", guid.bytes[i]);
    return text;
}

// Joins the first session the enumeration finds and creates a player; its id (0: failed).
uint32_t JoinFirst(LanSession& client, const char* name = "honest") {
    std::vector<LanSessionInfo> found;
    if (client.EnumSessions(Guid(), found) != DP_OK || found.empty() || client.Join(found[0].instance) != DP_OK)
        return 0;
    uint32_t id = 0;
    return client.CreatePlayer(name, 0, id) == DP_OK ? id : 0;
}

size_t ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return size_t(std::atol(line.c_str() + 6)) * 1024;
    return 0;
}

// The message ids the stand-in for the game's layouts accepts (8-byte messages only).
constexpr uint32_t FIRE = 0x256, INFO_REQUEST = 0x32, PLAYER_INFO = 0x16;

TEST(LanHostile, AFloodDelaysNoHonestPeerAndTheQueuesStayBounded) {
    LanSession host(Loopback());
    Guid app = MakeRandomGuid();
    ASSERT_EQ(host.Host("Dabber Session", app, 0, 8), DP_OK);
    host.SetMessageFilter([](const uint8_t* data, size_t size) {
        return size == 8 && (Word(data + 4) == FIRE || Word(data + 4) == INFO_REQUEST || Word(data + 4) == PLAYER_INFO);
    });
    uint32_t hostId = 0;
    ASSERT_EQ(host.CreatePlayer("host", 0, hostId), DP_OK);
    LanSession honest(Loopback(host.DiscoveryPort()));
    uint32_t honestId = JoinFirst(honest);
    ASSERT_NE(honestId, 0u);

    // The host plays as the game does: ten messages a frame, an info request answered.
    std::atomic<bool> stop{false};
    std::atomic<size_t> longestQueue{0};
    struct Joined {
        std::atomic<bool>& stop;
        std::thread thread;
        ~Joined() {
            stop = true;
            if (thread.joinable()) thread.join();
        }
    } pump{stop, std::thread([&] {
               while (!stop) {
                   longestQueue = std::max(longestQueue.load(), host.QueuedMessages());
                   for (int i = 0; i < 10; ++i) {
                       uint8_t buffer[LAN_MESSAGE_MAX];
                       uint32_t from = 0, to = 0;
                       size_t size = sizeof buffer;
                       if (host.Receive(from, to, DPRECEIVE_ALL, buffer, size) != DP_OK) break;
                       if (from == honestId && size == 8 && Word(buffer + 4) == INFO_REQUEST) {
                           uint8_t reply[8];
                           PutWord(reply, hostId);
                           PutWord(reply + 4, PLAYER_INFO);
                           host.Send(hostId, from, DPSEND_GUARANTEED, reply, sizeof reply);
                       }
                   }
                   std::this_thread::sleep_for(Ms(16));
               }
           })};
    size_t residentBefore = ResidentBytes(), residentMost = residentBefore;
    std::string instance = Hex(host.Instance()), port = std::to_string(host.SessionPort());
    // Shots far faster than the host takes them, and frames no message layout reads.
    Running fire = Hostile({"flood", port, instance, "fire", "unreliable", "40000", "8000"});
    Running junk = Hostile({"flood", port, instance, "junk", "reliable", "16000", "8000"});
    ASSERT_GT(fire.Number("PLAYER "), 0);
    ASSERT_GT(junk.Number("PLAYER "), 0);

    int longestTrip = 0, trips = 0;
    auto start = Clock::now();
    while (Since(start) < 8000) {
        uint8_t request[8];
        PutWord(request, honestId);
        PutWord(request + 4, INFO_REQUEST);
        auto sent = Clock::now();
        ASSERT_EQ(honest.Send(honestId, hostId, DPSEND_GUARANTEED, request, sizeof request), DP_OK);
        bool answered = false;
        while (!answered && Since(sent) < 20000) {
            uint8_t buffer[LAN_MESSAGE_MAX];
            uint32_t from = 0, to = 0;
            size_t size = sizeof buffer;
            if (honest.Receive(from, to, DPRECEIVE_ALL, buffer, size) != DP_OK) {
                std::this_thread::sleep_for(Ms(1));
                continue;
            }
            answered = from == hostId && size == 8 && Word(buffer + 4) == PLAYER_INFO;
        }
        ASSERT_TRUE(answered);
        longestTrip = std::max(longestTrip, Since(sent));
        ++trips;
        residentMost = std::max(residentMost, ResidentBytes());
        std::this_thread::sleep_for(Ms(50));
    }
    stop = true;
    pump.thread.join();
    EXPECT_TRUE(fire.Wait(20000));
    EXPECT_TRUE(junk.Wait(20000));
    double grownMiB = double(residentMost - residentBefore) / (1 << 20);
    std::printf("flood: %d round trips, longest %d ms; longest host queue %zu; resident memory grew %.1f MiB\n", trips,
                longestTrip, longestQueue.load(), grownMiB);
    EXPECT_LT(longestTrip, 1000) << "the honest peer's round trip";
    // Two flooding senders, the honest one and the session's notices.
    EXPECT_LE(longestQueue.load(), 3 * LAN_QUEUE_PER_SENDER + 16);
#ifndef __SANITIZE_ADDRESS__
    // (The address sanitizer keeps freed memory back for a while: resident memory says
    // nothing there.)
    EXPECT_LT(grownMiB, 16.0);
#endif
}

TEST(LanHostile, ConnectionsThatNeverPlayAreDroppedAndARealMachineStillJoins) {
    LanSettings settings = Loopback();
    settings.admitMs = 1500;
    LanSession host(settings);
    ASSERT_EQ(host.Host("Dabber Session", MakeRandomGuid(), 0, 8), DP_OK);
    uint32_t hostId = 0;
    ASSERT_EQ(host.CreatePlayer("host", 0, hostId), DP_OK);
    // Eight connections, half of them admitted, none with a player.
    Running idle = Hostile({"idle", std::to_string(host.SessionPort()), Hex(host.Instance()), "8", "8000"});
    ASSERT_EQ(idle.Number("CONNECTED "), 8);
    LanSession honest(Loopback(host.DiscoveryPort()));
    auto start = Clock::now();
    uint32_t honestId = JoinFirst(honest);
    int joinMs = Since(start);
    std::printf("a real machine joined in %d ms beside eight idle connections\n", joinMs);
    EXPECT_NE(honestId, 0u) << "the real machine joins";
    EXPECT_LT(joinMs, 10000);
    ASSERT_TRUE(idle.Wait(30000));
    std::string held = idle.Line("HELD ");
    EXPECT_EQ(held, "HELD 8 DROPPED 8") << idle.Out();
    std::vector<LanPlayerInfo> players;
    host.EnumPlayers(0, players);
    EXPECT_EQ(players.size(), honestId ? 2u : 1u);
}

TEST(LanHostile, OneConnectionGetsOnePlayer) {
    LanSession host(Loopback());
    ASSERT_EQ(host.Host("Dabber Session", MakeRandomGuid(), 0, 8), DP_OK);
    uint32_t hostId = 0;
    ASSERT_EQ(host.CreatePlayer("host", 0, hostId), DP_OK);
    Running seats = Hostile({"seats", std::to_string(host.SessionPort()), Hex(host.Instance()), "10"});
    EXPECT_EQ(seats.Line("GOT "), "GOT 1");
    std::vector<LanPlayerInfo> players;
    host.EnumPlayers(0, players);
    EXPECT_EQ(players.size(), 2u);
    // The other seats stay free for other machines.
    LanSession late(Loopback(host.DiscoveryPort()));
    std::vector<LanSessionInfo> found;
    ASSERT_EQ(late.EnumSessions(Guid(), found), DP_OK);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].currentPlayers, 2u);
}

TEST(LanHostile, EnumerationListsNoImpossibleNorFullSession) {
    LanSession host(Loopback());
    ASSERT_EQ(host.Host("Dabber Session", MakeRandomGuid(), 0, 8), DP_OK);
    uint32_t hostId = 0;
    ASSERT_EQ(host.CreatePlayer("host", 0, hostId), DP_OK);
    Running answers = Hostile({"answer", std::to_string(host.DiscoveryPort()), "20000", "impossible", "full"});
    ASSERT_EQ(answers.Number("ANSWERING "), 7);
    LanSession client(Loopback(host.DiscoveryPort()));
    std::vector<LanSessionInfo> found;
    ASSERT_EQ(client.EnumSessions(Guid(), found), DP_OK);
    std::string listed;
    for (const LanSessionInfo& info : found) listed += " '" + info.name.substr(0, 16) + "'";
    ASSERT_EQ(found.size(), 1u) << "listed:" << listed;
    EXPECT_EQ(found[0].instance, host.Instance());
}

TEST(LanHostile, AClientListsNoMorePlayersThanTheSessionHasSeats) {
    Running fake = Hostile({"roster", "15000"});
    long discovery = fake.Number("DISCOVERY ");
    ASSERT_GT(discovery, 0);
    LanSession client(Loopback(uint16_t(discovery)));
    ASSERT_NE(JoinFirst(client), 0u);
    ASSERT_EQ(fake.Number("ADDED "), 13);
    size_t most = 0;
    auto start = Clock::now();
    while (Since(start) < 1500) {
        std::vector<LanPlayerInfo> players;
        client.EnumPlayers(0, players);
        most = std::max(most, players.size());
        std::this_thread::sleep_for(Ms(10));
    }
    EXPECT_EQ(most, LAN_MAX_PLAYERS_LIMIT);
}

// The most resident memory grew by over `ms` while `during` runs now and then, in MiB.
double GrowthMiB(
    size_t before, int ms, const std::function<void()>& during = [] {}) {
    size_t most = before;
    auto start = Clock::now();
    while (Since(start) < ms) {
        during();
        most = std::max(most, ResidentBytes());
        std::this_thread::sleep_for(Ms(20));
    }
    return double(most - before) / (1 << 20);
}

TEST(LanHostile, UnfinishedFragmentsParkNoMemoryOnTheHost) {
    LanSession host(Loopback());
    ASSERT_EQ(host.Host("Dabber Session", MakeRandomGuid(), 0, 8), DP_OK);
    uint32_t hostId = 0;
    ASSERT_EQ(host.CreatePlayer("host", 0, hostId), DP_OK);
    size_t before = ResidentBytes();
    Running fragments = Hostile({"fragments", std::to_string(host.SessionPort()), Hex(host.Instance()), "4", "3000"});
    ASSERT_EQ(fragments.Number("JOINED "), 4);
    ASSERT_GT(fragments.Number("PARKED "), 0);
    double grown = GrowthMiB(before, 1500);
    std::printf("four connections' unfinished fragments: the host grew %.1f MiB\n", grown);
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(grown, 16.0) << "no connection parks a packet larger than a frame";
#endif
    // The session goes on for an honest machine.
    LanSession honest(Loopback(host.DiscoveryPort()));
    EXPECT_NE(JoinFirst(honest), 0u);
}

TEST(LanHostile, AHostileHostReachesNoBoundlessStateOnItsClient) {
    struct Case {
        const char* kind;
        const char* what;
    };
    const Case cases[] = {
        {"fragments", "unfinished fragments"},
        {"tickets", "creation replies nobody asked for"},
    };
    for (const Case& c : cases) {
        Running fake = Hostile({"roster", "6000", c.kind});
        long discovery = fake.Number("DISCOVERY ");
        ASSERT_GT(discovery, 0);
        LanSession client(Loopback(uint16_t(discovery)));
        size_t before = ResidentBytes();
        ASSERT_NE(JoinFirst(client), 0u) << c.kind;
        double grown = GrowthMiB(before, 3000);
        std::printf("a client beside a host sending %s grew %.1f MiB\n", c.what, grown);
#ifndef __SANITIZE_ADDRESS__
        EXPECT_LT(grown, 16.0) << c.what;
#endif
    }
}

TEST(LanHostile, AClientListsNoMorePlayersThanSeatsWhateverTheWelcomeSays) {
    Running fake = Hostile({"roster", "6000", "welcome"});
    long discovery = fake.Number("DISCOVERY ");
    ASSERT_GT(discovery, 0);
    LanSession client(Loopback(uint16_t(discovery)));
    std::vector<LanSessionInfo> found;
    ASSERT_EQ(client.EnumSessions(Guid(), found), DP_OK);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(client.Join(found[0].instance), DP_OK);
    std::this_thread::sleep_for(Ms(300));
    std::vector<LanPlayerInfo> players;
    client.EnumPlayers(0, players);
    EXPECT_EQ(players.size(), LAN_MAX_PLAYERS_LIMIT);
    uint32_t id = 0;
    EXPECT_EQ(client.CreatePlayer("late", 0, id), DPERR_CANTCREATEPLAYER) << "no seat is left";
}

TEST(LanHostile, AKilledHostIsNoticedWithinTheTimeOut) {
    uint16_t discovery = FreeDiscoveryPort();
    Running host = Hostile({"host", std::to_string(discovery), "silent"});
    ASSERT_GT(host.Number("HOSTING "), 0);
    LanSettings settings = Loopback(discovery);
    ASSERT_EQ(settings.peerTimeoutMs, 10000u);
    LanSession client(settings);
    ASSERT_NE(JoinFirst(client), 0u);
    // Killed soon after the join, while the connection's round-trip estimate is still the
    // cautious one a new connection starts with: ENet's own resends back off from it.
    host.Kill();
    auto killed = Clock::now();
    while (client.InSession() && Since(killed) < 40000) std::this_thread::sleep_for(Ms(10));
    int noticed = Since(killed);
    std::printf("a killed host was noticed after %d ms (time-out 10000 ms)\n", noticed);
    EXPECT_FALSE(client.InSession());
    EXPECT_LT(noticed, 12000) << "the configured time-out, and two seconds for a busy machine's turns";
}

TEST(LanHostile, AQueryFloodNeitherStallsTheSessionNorGetsAnAnswerEach) {
    LanSession host(Loopback());
    ASSERT_EQ(host.Host("Dabber Session", MakeRandomGuid(), 0, 8), DP_OK);
    uint32_t hostId = 0;
    ASSERT_EQ(host.CreatePlayer("host", 0, hostId), DP_OK);
    Running queries = Hostile({"queries", std::to_string(host.DiscoveryPort()), "3000"});
    int longestCall = 0;
    auto start = Clock::now();
    while (Since(start) < 3000) {
        auto call = Clock::now();
        host.QueuedMessages();
        longestCall = std::max(longestCall, Since(call));
        std::this_thread::sleep_for(Ms(1));
    }
    ASSERT_TRUE(queries.Wait(20000));
    std::string line = queries.Line("QUERIES ");
    long sent = 0, answers = 0;
    std::sscanf(line.c_str(), "QUERIES %ld ANSWERS %ld", &sent, &answers);
    std::printf("query flood: %ld queries, %ld answers, longest session call %d ms\n", sent, answers, longestCall);
    EXPECT_LT(longestCall, 100);
    EXPECT_LE(answers, long(LAN_ANSWERS_PER_SECOND) * 5);
    // Once the flood is over (and what the socket still holds of it is read), the session
    // answers an honest enumeration again.
    LanSession client(Loopback(host.DiscoveryPort()));
    std::vector<LanSessionInfo> found;
    for (int attempt = 0; attempt < 20 && found.empty(); ++attempt)
        ASSERT_EQ(client.EnumSessions(Guid(), found), DP_OK);
    EXPECT_EQ(found.size(), 1u);
}

}  // namespace
