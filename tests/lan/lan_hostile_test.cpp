// LAN sessions against a hostile or broken machine on loopback: the hostile program of
// tests/programs/lan_hostile.cpp floods, holds connections without playing, asks for every
// seat, answers enumerations with sessions no host has, adds more players than seats, or
// hosts and is killed. The honest machines are sessions of this process; what is measured
// is printed for the record.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/loopback_port.h"
#include "common/resident_memory.h"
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
    settings.localAddress = LoopbackAddress();
    return settings;
}

// What a join or creation that the session's clock has already decided waits at most: only
// a machine that is too busy to run its turns makes it count.
constexpr uint32_t LONG_REPLY_WAIT_MS = 15000;

// Loopback, on a clock the test drives.
LanSettings Driven(DrivenClock& clock) {
    LanSettings settings = Loopback();
    settings.clock = clock.Source();
    return settings;
}

// Hosts a session and creates the host's player: its id (0: failed).
uint32_t Hosting(LanSession& host) {
    uint32_t id = 0;
    if (host.Host("Dabber Session", MakeRandomGuid(), 0, 8) != DP_OK || host.CreatePlayer("host", 0, id) != DP_OK)
        return 0;
    return id;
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

// Takes what `session` receives for up to `ms`, each message to `each` until it says stop.
void ReceiveFor(LanSession& session, int ms, const std::function<bool(uint32_t from, const uint8_t*, size_t)>& each) {
    for (auto start = Clock::now(); Since(start) < ms;) {
        uint8_t buffer[LAN_MESSAGE_MAX];
        uint32_t from = 0, to = 0;
        size_t size = sizeof buffer;
        if (session.Receive(from, to, DPRECEIVE_ALL, buffer, size) != DP_OK) {
            std::this_thread::sleep_for(Ms(2));
            continue;
        }
        if (!each(from, buffer, size)) return;
    }
}

// This process's resident memory, sampled from a thread of its own while it lives (a stalled
// session must not stall the count).
class ResidentSampler {
public:
    ResidentSampler() : before(ResidentBytes()), most(before) {
        sampling = std::thread([this] {
            while (!stop) {
                size_t now = ResidentBytes();
                if (now > most) most = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~ResidentSampler() {
        stop = true;
        sampling.join();
    }
    double GrownMiB() const { return double(most.load() - before) / (1 << 20); }
    double NowMiB() const { return (double(ResidentBytes()) - double(before)) / (1 << 20); }

private:
    size_t before;
    std::atomic<size_t> most;
    std::atomic<bool> stop{false};
    std::thread sampling;
};

// What a client's enumeration of `application` hears of the hostile machine answering on the
// discovery port it tells, which names `answering` sessions of its own.
std::vector<LanSessionInfo> HeardOf(Running& machine, long answering, const Guid& application = Guid()) {
    std::vector<LanSessionInfo> found;
    long discovery = machine.Number("DISCOVERY ");
    EXPECT_GT(discovery, 0);
    EXPECT_EQ(machine.Number("ANSWERING "), answering);
    if (discovery <= 0) return found;
    LanSession client(Loopback(uint16_t(discovery)));
    EXPECT_EQ(client.EnumSessions(application, found), DP_OK);
    return found;
}

// The message ids the stand-in for the game's layouts accepts (8-byte messages only).
constexpr uint32_t FIRE = 0x256, INFO_REQUEST = 0x32, PLAYER_INFO = 0x16;

// A host that plays as the game does (ten messages a frame, an info request answered, only
// the stand-in's layouts taken) and an honest machine joined to it, which asks the host for
// its info again and again.
struct PlayedSession {
    LanSession host{Loopback()};
    uint32_t hostId = 0;
    std::unique_ptr<LanSession> honest;
    uint32_t honestId = 0;
    std::atomic<bool> stop{false};
    std::atomic<size_t> longestQueue{0};
    std::atomic<long> longestCallUs{0};  // the host's longest Receive or Send
    std::thread pump;

    PlayedSession() {
        EXPECT_EQ(host.Host("Dabber Session", MakeRandomGuid(), 0, 8), DP_OK);
        host.SetMessageFilter([](const uint8_t* data, size_t size) {
            return size == 8 &&
                   (Word(data + 4) == FIRE || Word(data + 4) == INFO_REQUEST || Word(data + 4) == PLAYER_INFO);
        });
        EXPECT_EQ(host.CreatePlayer("host", 0, hostId), DP_OK);
        honest = std::make_unique<LanSession>(Loopback(host.DiscoveryPort()));
        honestId = JoinFirst(*honest);
        EXPECT_NE(honestId, 0u);
        pump = std::thread([this] {
            while (!stop) {
                longestQueue = std::max(longestQueue.load(), host.QueuedMessages());
                for (int i = 0; i < 10; ++i) {
                    uint8_t buffer[LAN_MESSAGE_MAX];
                    uint32_t from = 0, to = 0;
                    size_t size = sizeof buffer;
                    auto call = Clock::now();
                    const int32_t got = host.Receive(from, to, DPRECEIVE_ALL, buffer, size);
                    Took(call);
                    if (got != DP_OK) break;
                    if (from == honestId && size == 8 && Word(buffer + 4) == INFO_REQUEST) {
                        uint8_t reply[8];
                        PutWord(reply, hostId);
                        PutWord(reply + 4, PLAYER_INFO);
                        call = Clock::now();
                        host.Send(hostId, from, DPSEND_GUARANTEED, reply, sizeof reply);
                        Took(call);
                    }
                }
                std::this_thread::sleep_for(Ms(16));
            }
        });
    }
    ~PlayedSession() { Stop(); }
    void Took(Clock::time_point call) {
        long us = long(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - call).count());
        longestCallUs = std::max(longestCallUs.load(), us);
    }
    double LongestCallMs() const { return double(longestCallUs.load()) / 1000; }
    void Stop() {
        stop = true;
        if (pump.joinable()) pump.join();
    }
    std::string Port() const { return std::to_string(host.SessionPort()); }
    std::string Instance() const { return Hex(host.Instance()); }

    // The honest machine's round trips over `ms`: the longest, in ms (-1: one went unanswered
    // for 20 s); `each` runs after every trip.
    int LongestRoundTrip(
        int ms, int& trips, const std::function<void()>& each = [] {}) {
        int longest = 0;
        trips = 0;
        auto start = Clock::now();
        while (Since(start) < ms) {
            uint8_t request[8];
            PutWord(request, honestId);
            PutWord(request + 4, INFO_REQUEST);
            auto sent = Clock::now();
            if (honest->Send(honestId, hostId, DPSEND_GUARANTEED, request, sizeof request) != DP_OK) return -1;
            bool answered = false;
            while (!answered && Since(sent) < 20000) {
                uint8_t buffer[LAN_MESSAGE_MAX];
                uint32_t from = 0, to = 0;
                size_t size = sizeof buffer;
                if (honest->Receive(from, to, DPRECEIVE_ALL, buffer, size) != DP_OK) {
                    std::this_thread::sleep_for(Ms(1));
                    continue;
                }
                answered = from == hostId && size == 8 && Word(buffer + 4) == PLAYER_INFO;
            }
            if (!answered) return -1;
            longest = std::max(longest, Since(sent));
            ++trips;
            each();
            std::this_thread::sleep_for(Ms(50));
        }
        return longest;
    }
};

TEST(LanHostile, AFloodDelaysNoHonestPeerAndTheQueuesStayBounded) {
    PlayedSession played;
    ASSERT_NE(played.honestId, 0u);
    size_t residentBefore = ResidentBytes(), residentMost = residentBefore;
    // Shots far faster than the host takes them, and frames no message layout reads.
    Running fire = Hostile({"flood", played.Port(), played.Instance(), "fire", "unreliable", "40000", "8000"});
    Running junk = Hostile({"flood", played.Port(), played.Instance(), "junk", "reliable", "16000", "8000"});
    ASSERT_GT(fire.Number("PLAYER "), 0);
    ASSERT_GT(junk.Number("PLAYER "), 0);
    int trips = 0;
    int longestTrip =
        played.LongestRoundTrip(8000, trips, [&] { residentMost = std::max(residentMost, ResidentBytes()); });
    played.Stop();
    EXPECT_TRUE(fire.Wait(20000));
    EXPECT_TRUE(junk.Wait(20000));
    double grownMiB = double(residentMost - residentBefore) / (1 << 20);
    std::printf(
        "flood: %d round trips, longest %d ms; longest host queue %zu; longest host call %.2f ms; resident memory grew "
        "%.1f MiB\n",
        trips, longestTrip, played.longestQueue.load(), played.LongestCallMs(), grownMiB);
    EXPECT_GE(longestTrip, 0) << "every request answered";
    EXPECT_LT(longestTrip, 1000) << "the honest peer's round trip";
    // Two flooding senders, the honest one and the session's notices.
    EXPECT_LE(played.longestQueue.load(), 3 * LAN_QUEUE_PER_SENDER + 16);
#ifndef __SANITIZE_ADDRESS__
    // (The address sanitizer keeps freed memory back for a while: resident memory says
    // nothing there.)
    EXPECT_LT(grownMiB, 16.0);
#endif
}

TEST(LanHostile, AMachineChangingItsPlayerGetsNoNewShareOfTheQueue) {
    PlayedSession played;
    ASSERT_NE(played.honestId, 0u);
    Running rotate = Hostile({"rotate", played.Port(), played.Instance(), "6000"});
    ASSERT_GT(rotate.Number("PLAYER "), 0);
    int trips = 0;
    int longestTrip = played.LongestRoundTrip(6000, trips);
    long made = rotate.Number("MADE ", 20000);
    played.Stop();
    std::printf("players rotated: %ld players made; %d round trips, longest %d ms; longest host queue %zu\n", made,
                trips, longestTrip, played.longestQueue.load());
    EXPECT_GE(longestTrip, 0) << "every request answered";
    EXPECT_LT(longestTrip, 1000) << "the honest peer's round trip";
    // The rotating connection's share, the honest one's and the notices.
    EXPECT_LE(played.longestQueue.load(), 2 * LAN_QUEUE_PER_SENDER + 16);
}

TEST(LanHostile, PeersAskingForAnswersWhileAcknowledgingSlowlyGrowNothingAndDelayNobody) {
    PlayedSession played;
    ASSERT_NE(played.honestId, 0u);
    size_t before = ResidentBytes(), most = before;
    std::vector<std::unique_ptr<Running>> hellos;
    for (int i = 0; i < 3; ++i) {
        hellos.push_back(std::make_unique<Running>(
            TAVRINEL_LAN_HOSTILE, std::vector<std::string>{"hellos", played.Port(), played.Instance(), "4900", "6000"},
            std::vector<std::string>{"TAVRINEL_LAN_LOCAL=" + LoopbackAddress()}));
        ASSERT_GT(hellos.back()->Number("PLAYER "), 0);
    }
    int trips = 0;
    int longestTrip = played.LongestRoundTrip(6000, trips, [&] { most = std::max(most, ResidentBytes()); });
    played.Stop();
    for (auto& h : hellos) h->Wait(20000);
    double grown = double(most - before) / (1 << 20);
    std::printf(
        "slow acknowledgers: %d round trips, longest %d ms; longest host call %.2f ms; the host grew %.1f MiB\n", trips,
        longestTrip, played.LongestCallMs(), grown);
    EXPECT_GE(longestTrip, 0) << "every request answered";
    EXPECT_LT(longestTrip, 1000) << "the honest peer's round trip";
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(grown, 16.0);
#endif
}

TEST(LanHostile, PlayersAskingForPlayersWhileAcknowledgingSlowlyGrowNothingAndDelayNobody) {
    PlayedSession played;
    ASSERT_NE(played.honestId, 0u);
    size_t before = ResidentBytes(), most = before;
    // Five players, each from an address of its own, asking for another player far more
    // often than a host answers anyone, and acknowledging every 3 s.
    std::vector<std::unique_ptr<Running>> asking;
    for (int i = 0; i < 5; ++i) {
        asking.push_back(std::make_unique<Running>(
            TAVRINEL_LAN_HOSTILE, std::vector<std::string>{"creates", played.Port(), played.Instance(), "4900", "8000"},
            std::vector<std::string>{"TAVRINEL_LAN_LOCAL=" + LoopbackAddress()}));
        ASSERT_GT(asking.back()->Number("PLAYER "), 0);
    }
    int trips = 0;
    int longestTrip = played.LongestRoundTrip(8000, trips, [&] { most = std::max(most, ResidentBytes()); });
    played.Stop();
    for (auto& a : asking) a->Wait(20000);
    double grown = double(most - before) / (1 << 20);
    std::printf(
        "players asking for players: %d round trips, longest %d ms; longest host call %.2f ms; the host grew "
        "%.1f MiB\n",
        trips, longestTrip, played.LongestCallMs(), grown);
    EXPECT_GE(longestTrip, 0) << "every request answered";
    EXPECT_LT(longestTrip, 1000) << "the honest peer's round trip";
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(grown, 16.0);
#endif
}

TEST(LanHostile, CommandsWaitingForAReliableOneThatNeverComesParkNothingOnTheHost) {
    struct Case {
        const char* how;
        const char* what;
    };
    const Case cases[] = {
        {"silent", "connections that never say hello"},
        {"player", "connections with a player"},
        // Few enough that only how far they point tells them apart.
        {"far", "connections with a player pointing far ahead"},
    };
    for (const Case& c : cases) {
        PlayedSession played;
        ASSERT_NE(played.honestId, 0u);
        ResidentSampler sampler;
        Running park = Hostile({"park", played.Port(), played.Instance(), "2", c.how, "6000"}, 2);
        ASSERT_EQ(park.Number("READY "), 2) << c.what;
        int trips = 0;
        int longestTrip = played.LongestRoundTrip(6000, trips);
        ASSERT_TRUE(park.Wait(30000)) << c.what;
        std::string parked = park.Line("PARKED ");
        played.Stop();
        double grown = sampler.GrownMiB(), kept = sampler.NowMiB();
        std::printf(
            "two %s sending commands that wait for ever: %s; %d round trips, longest %d ms; longest host call %.2f ms; "
            "the host grew %.1f MiB, %.1f MiB after\n",
            c.what, parked.c_str(), trips, longestTrip, played.LongestCallMs(), grown, kept);
        EXPECT_GE(longestTrip, 0) << c.what;
        EXPECT_LT(longestTrip, 1000) << c.what;
        EXPECT_NE(parked.find(" UP 0"), std::string::npos) << "both are dropped: " << c.what;
#ifndef __SANITIZE_ADDRESS__
        EXPECT_LT(grown, 64.0) << c.what;
        EXPECT_LT(kept, 16.0) << "given back: " << c.what;
#endif
        // A real machine still joins.
        LanSession late(Loopback(played.host.DiscoveryPort()));
        EXPECT_NE(JoinFirst(late, "late"), 0u) << c.what;
    }
}

TEST(LanHostile, HandshakesLeftUnfinishedFromManyAddressesKeepNoRealMachineOut) {
    LanSession host(Loopback());
    ASSERT_NE(Hosting(host), 0u);
    // A thousand connection requests a second from each of sixteen addresses, each with a
    // fresh connection id, none ever completed.
    Running half = Hostile({"halfopen", std::to_string(host.SessionPort()), "16", "1000", "14000"}, 16);
    ASSERT_EQ(half.Number("ASKING FROM "), 16);
    std::this_thread::sleep_for(Ms(1000));
    LanSession honest(Loopback(host.DiscoveryPort()));
    auto start = Clock::now();
    uint32_t honestId = 0;
    // The way a joining game asks: again and again, for as long as its join may take.
    while (!honestId && Since(start) < 12000) honestId = JoinFirst(honest);
    int joinMs = Since(start);
    std::printf("beside half-open handshakes from 16 addresses, a real machine %s after %d ms\n",
                honestId ? "joined" : "never joined", joinMs);
    EXPECT_NE(honestId, 0u) << "the real machine joins";
    half.Kill();
}

TEST(LanHostile, PlayersThatNeverJoinTheMatchGiveTheirSeatsBack) {
    DrivenClock clock;
    LanSession host(Driven(clock));
    ASSERT_NE(Hosting(host), 0u);
    // A machine that plays: it sends guaranteed messages (its info) soon after its creation.
    LanSession playing(Loopback(host.DiscoveryPort()));
    uint32_t playingId = JoinFirst(playing, "playing");
    ASSERT_NE(playingId, 0u);
    uint8_t info[8];
    PutWord(info, playingId);
    PutWord(info + 4, PLAYER_INFO);
    ASSERT_EQ(playing.Send(playingId, 0, DPSEND_GUARANTEED, info, sizeof info), DP_OK);
    // Six players, each from an address of its own, sending states and never a guaranteed
    // message, each asking again at once when dropped: every seat is taken.
    Running squat = Hostile({"squat", std::to_string(host.SessionPort()), Hex(host.Instance()), "6", "20000"}, 6);
    ASSERT_EQ(squat.Number("SEATED "), 6);
    std::this_thread::sleep_for(Ms(300));
    LanSettings lateSettings = Loopback(host.DiscoveryPort());
    lateSettings.replyWaitMs = 1500;
    LanSession late(lateSettings);
    EXPECT_EQ(JoinFirst(late, "late"), 0u) << "every seat is taken";
    // Past the time a player has to join the match, those that never did give their seats
    // back, and do not take them again at once. (The clock moves in steps shorter than the
    // time-out, each heard by every connection that is still there.)
    for (uint32_t moved = 0; moved < LAN_PLAYER_JOIN_MS; moved += 1000) {
        clock.AdvanceMs(1000);
        std::this_thread::sleep_for(Ms(700));
    }
    late.SetReplyWait(LONG_REPLY_WAIT_MS);
    auto start = Clock::now();
    uint32_t lateId = 0;
    while (!lateId && Since(start) < 10000) lateId = JoinFirst(late, "late");
    std::printf("past the time to join, a real machine took a seat held by players that never played in %d ms\n",
                Since(start));
    EXPECT_NE(lateId, 0u) << "a seat is free";
    EXPECT_TRUE(playing.InSession()) << "the machine that played keeps its seat";
    squat.Kill();
}

TEST(LanHostile, NoticesOfALateJoinerReachEveryMachineAfterPlayersCameAndWent) {
    PlayedSession played;
    ASSERT_NE(played.honestId, 0u);
    played.Stop();
    // The honest machine reads ten messages every 16 ms, as the game does, and looks for the
    // late joiner's notice.
    uint32_t lateId = 0;
    std::atomic<uint32_t> lateSeen{0};
    std::atomic<bool> reading{true};
    std::thread reader([&] {
        while (reading) {
            for (int i = 0; i < 10; ++i) {
                uint8_t buffer[LAN_MESSAGE_MAX];
                uint32_t from = 0, to = 0;
                size_t size = sizeof buffer;
                if (played.honest->Receive(from, to, DPRECEIVE_ALL, buffer, size) != DP_OK) break;
                if (from == 0 && size == SYSTEM_MESSAGE_SIZE && Word(buffer) == DPSYS_CREATEPLAYERORGROUP)
                    lateSeen = Word(buffer + 8);
            }
            std::this_thread::sleep_for(Ms(16));
        }
    });
    // Two machines make and destroy their players as fast as their budgets let them while the
    // late one joins.
    Running churn = Hostile({"churn", played.Port(), played.Instance(), "1500"});
    Running churn2 = Hostile({"churn", played.Port(), played.Instance(), "1500"});
    ASSERT_GT(churn.Number("PLAYER "), 0);
    ASSERT_GT(churn2.Number("PLAYER "), 0);
    LanSession late(Loopback(played.host.DiscoveryPort()));
    lateId = JoinFirst(late, "late");
    auto joined = Clock::now();
    while (lateId && lateSeen != lateId && Since(joined) < 15000) std::this_thread::sleep_for(Ms(10));
    int heard = Since(joined);
    reading = false;
    reader.join();
    long made = churn.Number("MADE ", 30000) + churn2.Number("MADE ", 30000);
    std::printf("after %ld players came and went, the late joiner's notice %s after %d ms\n", made,
                lateSeen == lateId ? "came" : "never came", heard);
    ASSERT_NE(lateId, 0u);
    EXPECT_EQ(lateSeen.load(), lateId) << "the notice of the late joiner";
}

TEST(LanHostile, ConnectionsThatNeverPlayAreDroppedAndARealMachineStillJoins) {
    LanSettings settings = Loopback();
    settings.admitMs = 1500;
    LanSession host(settings);
    ASSERT_EQ(host.Host("Dabber Session", MakeRandomGuid(), 0, 8), DP_OK);
    uint32_t hostId = 0;
    ASSERT_EQ(host.CreatePlayer("host", 0, hostId), DP_OK);
    // Eight connections, half of them admitted, none with a player, each from an address of
    // its own.
    Running idle = Hostile({"idle", std::to_string(host.SessionPort()), Hex(host.Instance()), "8", "8000"}, 8);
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

TEST(LanHostile, ConnectionsNeverMadeFreeTheirSlotsSoon) {
    DrivenClock clock;
    LanSession host(Driven(clock));
    ASSERT_NE(Hosting(host), 0u);
    // Every place for a handshake asked for, from addresses of their own, and never taken up.
    const int slots = int(LAN_HANDSHAKES_MAX);
    Running pending = Hostile({"pending", std::to_string(host.SessionPort()), std::to_string(slots), "30000"}, slots);
    ASSERT_EQ(pending.Number("ASKED "), slots);
    std::this_thread::sleep_for(Ms(300));
    LanSettings honestSettings = Loopback(host.DiscoveryPort());
    honestSettings.replyWaitMs = 1500;
    LanSession honest(honestSettings);
    EXPECT_EQ(JoinFirst(honest), 0u) << "every place is held";
    clock.AdvanceMs(LAN_PENDING_CONNECTION_MS);
    std::this_thread::sleep_for(Ms(100));
    // The session's clock decides: a slot is free now, and the join is not cut short by a
    // busy machine's slow turns.
    honest.SetReplyWait(LONG_REPLY_WAIT_MS);
    auto start = Clock::now();
    uint32_t honestId = JoinFirst(honest);
    std::printf("after the handshakes' deadline a real machine joined in %d ms\n", Since(start));
    EXPECT_NE(honestId, 0u) << "the slots held by handshakes never completed are free";
}

TEST(LanHostile, AMachineArrivingWhileEverySlotIsHeldTakesTheOneHeldLongestWithoutAPlayer) {
    struct Case {
        const char* mode;
        const char* what;
        const char* connected;  // what the hostile machine says once every connection is made
    };
    const Case cases[] = {
        {"pending", "handshakes never completed", "ASKED "},
        {"idle", "connections without a player", "CONNECTED "},
    };
    for (const Case& c : cases) {
        DrivenClock clock;
        LanSession host(Driven(clock));
        ASSERT_NE(Hosting(host), 0u);
        LanSession early(Loopback(host.DiscoveryPort()));
        ASSERT_NE(JoinFirst(early, "early"), 0u) << c.what;
        // Every slot and the place of the next arrival, each from an address of its own; the
        // handshakes, every place of their own.
        const int held = std::string(c.mode) == "pending" ? int(LAN_HANDSHAKES_MAX)
                                                          : int(LAN_MAX_PLAYERS_LIMIT + LAN_SPARE_CONNECTIONS);
        std::vector<std::string> args = {c.mode, std::to_string(host.SessionPort())};
        if (std::string(c.mode) == "idle") args.push_back(Hex(host.Instance()));
        args.insert(args.end(), {std::to_string(held), "30000"});
        Running crowd = Hostile(args, held);
        ASSERT_EQ(crowd.Number(c.connected), held) << c.what;
        std::this_thread::sleep_for(Ms(300));
        LanSettings lateSettings = Loopback(host.DiscoveryPort());
        lateSettings.replyWaitMs = 1500;
        LanSession late(lateSettings);
        // Within their grace, they keep their slots (the session's clock stands still: a
        // longer wait would see the same).
        EXPECT_EQ(JoinFirst(late), 0u) << c.what;
        clock.AdvanceMs(LAN_JOIN_GRACE_MS);
        // Past it one gives way, and the join is not cut short by a busy machine's slow turns.
        late.SetReplyWait(LONG_REPLY_WAIT_MS);
        auto start = Clock::now();
        uint32_t lateId = JoinFirst(late);
        std::printf("beside %d %s held past their grace, a real machine joined in %d ms\n", held, c.what, Since(start));
        EXPECT_NE(lateId, 0u) << c.what;
        std::vector<LanPlayerInfo> players;
        host.EnumPlayers(0, players);
        EXPECT_EQ(players.size(), lateId ? 3u : 2u) << "the joined player stays: " << c.what;
        EXPECT_TRUE(early.InSession()) << c.what;
    }
}

TEST(LanHostile, OneAddressHoldsAFewConnectionsAndARealMachineJoinsAndPlaysBesideIt) {
    LanSession host(Loopback());
    uint32_t hostId = Hosting(host);
    ASSERT_NE(hostId, 0u);
    // From one address, more handshakes and idle connections than the host has slots, each
    // asked for again as soon as it is dropped.
    const std::string asked = std::to_string(LAN_MAX_PLAYERS_LIMIT + LAN_SPARE_CONNECTIONS + 1);
    Running crowd = Hostile({"crowd", std::to_string(host.SessionPort()), Hex(host.Instance()), asked, asked, "9000"});
    ASSERT_GT(crowd.Number("CROWDING "), 0);
    std::this_thread::sleep_for(Ms(1000));
    LanSession honest(Loopback(host.DiscoveryPort()));
    auto start = Clock::now();
    uint32_t honestId = JoinFirst(honest);
    int joinMs = Since(start);
    // It plays: what it sends reaches the host.
    bool heard = false;
    if (honestId) {
        uint8_t shot[8];
        PutWord(shot, honestId);
        PutWord(shot + 4, FIRE);
        EXPECT_EQ(honest.Send(honestId, hostId, DPSEND_GUARANTEED, shot, sizeof shot), DP_OK);
        auto sent = Clock::now();
        while (!heard && Since(sent) < 3000) {
            uint8_t buffer[LAN_MESSAGE_MAX];
            uint32_t from = 0, to = 0;
            size_t size = sizeof buffer;
            if (host.Receive(from, to, DPRECEIVE_ALL, buffer, size) != DP_OK)
                std::this_thread::sleep_for(Ms(5));
            else
                heard = from == honestId && size == sizeof shot && Word(buffer + 4) == FIRE;
        }
    }
    ASSERT_TRUE(crowd.Wait(30000));
    std::string most = crowd.Line("MOST ");
    std::printf(
        "beside one address asking for %s handshakes and %s idle connections, a real machine %s (%d ms); "
        "%s\n",
        asked.c_str(), asked.c_str(), honestId ? "joined" : "never joined", joinMs, most.c_str());
    EXPECT_NE(honestId, 0u) << "the real machine joins";
    EXPECT_LT(joinMs, 5000);
    EXPECT_TRUE(heard) << "and plays";
    EXPECT_LE(crowd.Number("MOST "), long(LAN_CONNECTIONS_PER_ADDRESS));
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

TEST(LanHostile, AConnectionMadeAgainCreatesNoSoonerThanTheOneBefore) {
    // The host's clock stands still: a slot's second creation would come sooner than a
    // second after the first.
    DrivenClock clock;
    LanSession host(Driven(clock));
    ASSERT_EQ(host.Host("Dabber Session", MakeRandomGuid(), 0, 8), DP_OK);
    Running reconnect = Hostile({"reconnect", std::to_string(host.SessionPort()), Hex(host.Instance()), "10"});
    long made = reconnect.Number("MADE ", 30000);
    std::printf("joining ten times over at once, a machine made %ld players\n", made);
    EXPECT_EQ(made, 1);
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

TEST(LanHostile, AnEnumerationHearsASessionWhoseAnswerToItsFirstQueryWasLost) {
    Running answers = Hostile({"answer", "0", "20000", "second", "dead"});
    std::vector<LanSessionInfo> found = HeardOf(answers, 1);
    EXPECT_FALSE(answers.Line("IGNORED ", 0).empty()) << "the first query went unanswered";
    EXPECT_EQ(found.size(), 1u) << "asked again within the enumeration";
}

TEST(LanHostile, AnEnumerationListsOnlyTheApplicationsItAsksFor) {
    LanSession host(Loopback());
    const Guid application = MakeRandomGuid();
    ASSERT_EQ(host.Host("Dabber Session", application, 0, 8), DP_OK);
    // A session of another application heard first.
    Running answers = Hostile({"answer", "0", "20000", "otherapp", "relay:" + std::to_string(host.DiscoveryPort())});
    std::vector<LanSessionInfo> found = HeardOf(answers, 1, application);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].instance, host.Instance());
    EXPECT_EQ(HeardOf(answers, 1).size(), 2u) << "asking for every application, both";
}

TEST(LanHostile, AMachineNamingTheRealHostsInstanceLeavesTheRealOneListedAndJoinable) {
    LanSession host(Loopback());
    ASSERT_EQ(host.Host("Dabber Session", MakeRandomGuid(), 0, 8), DP_OK);
    uint32_t hostId = 0;
    ASSERT_EQ(host.CreatePlayer("host", 0, hostId), DP_OK);
    // It asked the host once and names that instance from its own address, heard first.
    Running impostor = Hostile({"machines", "1", "20000", std::to_string(host.DiscoveryPort()), "impostor"});
    long discovery = impostor.Number("DISCOVERY ");
    ASSERT_GT(discovery, 0);
    LanSession client(Loopback(uint16_t(discovery)));
    std::vector<LanSessionInfo> found;
    ASSERT_EQ(client.EnumSessions(Guid(), found), DP_OK);
    ASSERT_EQ(found.size(), 2u) << "one instance, two machines";
    EXPECT_EQ(found[0].instance, host.Instance());
    EXPECT_EQ(found[1].instance, host.Instance());
    EXPECT_NE(found[0].address, found[1].address);
    // The one where the host is, by its port, joins the host.
    auto real = std::find_if(found.begin(), found.end(),
                             [&](const LanSessionInfo& info) { return info.port == host.SessionPort(); });
    ASSERT_NE(real, found.end());
    ASSERT_EQ(client.Join(real->instance, real->address, real->port), DP_OK);
    uint32_t id = 0;
    ASSERT_EQ(client.CreatePlayer("honest", 0, id), DP_OK);
    std::vector<LanPlayerInfo> players;
    host.EnumPlayers(0, players);
    EXPECT_TRUE(std::any_of(players.begin(), players.end(), [&](const LanPlayerInfo& p) { return p.id == id; }));
}

TEST(LanHostile, AnEnumerationKeepsABoundedListWhenOneMachineNamesThousandsOfSessions) {
    LanSession host(Loopback());
    ASSERT_EQ(host.Host("Dabber Session", MakeRandomGuid(), 0, 8), DP_OK);
    // Three thousand sessions heard first, the real host's answer passed on after them.
    Running answers = Hostile({"answer", "0", "20000", "many:3000", "relay:" + std::to_string(host.DiscoveryPort())});
    std::vector<LanSessionInfo> found = HeardOf(answers, 3000);
    EXPECT_EQ(found.size(), LAN_SESSIONS_HEARD_MAX);
    // The real host's is the first session its sender names: only the other machine's first
    // comes before it.
    auto real = std::find_if(found.begin(), found.end(),
                             [&](const LanSessionInfo& info) { return info.instance == host.Instance(); });
    ASSERT_NE(real, found.end());
    EXPECT_LE(real - found.begin(), 1);
}

TEST(LanHostile, AmongMoreMachinesThanAnEnumerationKeepsTheFirstHeardStay) {
    // Each machine names one session: all of one rank, more than the list holds.
    const uint32_t count = LAN_SESSIONS_HEARD_MAX + 44;
    Running answers = Hostile({"answer", "0", "20000", "machines:" + std::to_string(count)});
    std::vector<LanSessionInfo> found = HeardOf(answers, long(count));
    ASSERT_EQ(found.size(), LAN_SESSIONS_HEARD_MAX);
    auto listed = [&](uint32_t n) {
        Guid instance;  // as the hostile machine numbers them
        instance.bytes[0] = 0xEE;
        std::memcpy(instance.bytes + 8, &n, sizeof n);
        return std::any_of(found.begin(), found.end(), [&](const LanSessionInfo& s) { return s.instance == instance; });
    };
    EXPECT_TRUE(listed(LAN_SESSIONS_HEARD_MAX - 1)) << "the last of the first heard";
    EXPECT_FALSE(listed(count - 1)) << "the last heard";
}

TEST(LanHostile, OneMachineNamingManySessionsPushesNoOtherOutOfTheFirstPlaces) {
    // Eight sessions named first in every answer, from one socket or each from a socket of
    // its own on one address; the real host's heard from elsewhere after.
    struct Case {
        const char* what;
        std::vector<std::string> args;  // before the host's discovery port
        std::string prefix;
    };
    const Case cases[] = {{"one socket", {"roster", "20000"}, "silent:"},
                          {"eight sockets of one address", {"machines", "8", "20000"}, ""}};
    for (const Case& c : cases) {
        LanSession host(Loopback());
        ASSERT_EQ(host.Host("Dabber Session", MakeRandomGuid(), 0, 8), DP_OK);
        std::vector<std::string> args = c.args;
        args.push_back(c.prefix + std::to_string(host.DiscoveryPort()));
        Running fakes = Hostile(args);
        long discovery = fakes.Number("DISCOVERY ");
        ASSERT_GT(discovery, 0);
        LanSession client(Loopback(uint16_t(discovery)));
        std::vector<LanSessionInfo> found;
        ASSERT_EQ(client.EnumSessions(Guid(), found), DP_OK);
        ASSERT_EQ(found.size(), 9u) << c.what;
        EXPECT_EQ(found[1].instance, host.Instance())
            << "after the first session of the machine heard first: " << c.what;
    }
}

// What a client takes from a host that sends it more than it asked for or names players it
// never announced: a second welcome, a reply to a creation not yet asked for, messages from
// a player it never named.
TEST(LanHostile, AClientTakesFromItsHostOnlyWhatItAskedForAndOfPlayersItWasTold) {
    {
        Running fake = Hostile({"roster", "6000", "rewelcome"});
        long discovery = fake.Number("DISCOVERY ");
        ASSERT_GT(discovery, 0);
        LanSession client(Loopback(uint16_t(discovery)));
        ASSERT_NE(JoinFirst(client), 0u);
        std::this_thread::sleep_for(Ms(300));
        std::vector<LanPlayerInfo> players;
        client.EnumPlayers(0, players);
        auto has = [&](uint32_t id) {
            return std::any_of(players.begin(), players.end(), [&](const LanPlayerInfo& p) { return p.id == id; });
        };
        EXPECT_TRUE(has(200)) << "the welcome's player";
        EXPECT_FALSE(has(201)) << "a second welcome's player";
    }
    {
        Running fake = Hostile({"roster", "6000", "early"});
        long discovery = fake.Number("DISCOVERY ");
        ASSERT_GT(discovery, 0);
        LanSession client(Loopback(uint16_t(discovery)));
        EXPECT_EQ(JoinFirst(client), 1001u);
        std::this_thread::sleep_for(Ms(200));  // the early reply has come
        // A client holds one player at a time: the next is asked for once the first is gone.
        ASSERT_EQ(client.DestroyPlayer(1001u), DP_OK);
        uint32_t second = 0;
        ASSERT_EQ(client.CreatePlayer("second", 0, second), DP_OK);
        EXPECT_EQ(second, 1002u) << "the reply to its own request, not the one sent before it asked";
    }
    {
        Running fake = Hostile({"roster", "6000", "data"});
        long discovery = fake.Number("DISCOVERY ");
        ASSERT_GT(discovery, 0);
        LanSession client(Loopback(uint16_t(discovery)));
        ASSERT_NE(JoinFirst(client), 0u);
        // Until the second message of the welcome's player, sent after the unnamed one's.
        std::vector<uint32_t> senders;
        ReceiveFor(client, 10000, [&](uint32_t from, const uint8_t*, size_t) {
            if (from != 0) senders.push_back(from);
            return std::count(senders.begin(), senders.end(), 200u) < 2;
        });
        EXPECT_EQ(senders, (std::vector<uint32_t>{200, 200})) << "the welcome's player's messages only";
    }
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
    Running fragments =
        Hostile({"fragments", std::to_string(host.SessionPort()), Hex(host.Instance()), "4", "3000"}, 4);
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
        {"parked", "commands that wait for a reliable one that never comes"},
    };
    for (const Case& c : cases) {
        Running fake = Hostile({"roster", "8000", c.kind});
        long discovery = fake.Number("DISCOVERY ");
        ASSERT_GT(discovery, 0);
        LanSession client(Loopback(uint16_t(discovery)));
        size_t before = ResidentBytes();
        ASSERT_NE(JoinFirst(client), 0u) << c.kind;
        double grown = GrowthMiB(before, std::string(c.kind) == "parked" ? 6000 : 3000);
        std::printf("a client beside a host sending %s grew %.1f MiB\n", c.what, grown);
#ifndef __SANITIZE_ADDRESS__
        EXPECT_LT(grown, 16.0) << c.what;
#endif
    }
}

TEST(LanHostile, AClientHearsOfNoMorePlayersThanAHostCreatesAndStillOfTheNextOne) {
    // The client's clock stands still through the burst: what it believes is what a host
    // could have created by then, however long the burst takes to arrive.
    DrivenClock clock;
    Running fake = Hostile({"roster", "8000", "notices"});
    long discovery = fake.Number("DISCOVERY ");
    ASSERT_GT(discovery, 0);
    LanSettings settings = Loopback(uint16_t(discovery));
    settings.clock = clock.Source();
    LanSession client(settings);
    ASSERT_NE(JoinFirst(client), 0u);
    ASSERT_EQ(fake.Number("ADDED "), 1500);
    // Until nothing more arrives.
    size_t queued = 0;
    for (auto still = Clock::now(); Since(still) < 500; std::this_thread::sleep_for(Ms(20)))
        if (client.QueuedMessages() != queued) {
            queued = client.QueuedMessages();
            still = Clock::now();
        }
    const size_t allowed = LAN_HOST_CREATIONS_PER_SECOND * (settings.peerTimeoutMs / 1000 + 1);
    std::printf("of 1500 players created and destroyed at once, a client heard %zu notices\n", queued);
    EXPECT_LE(queued, 2 * allowed) << "a creation and a destruction for each player believed";
    EXPECT_GE(queued, 2 * allowed - 2) << "as many as a host may create in the time a host may go unheard";
    // A second later by the client's clock, the next creation is heard.
    clock.AdvanceMs(1000);
    ASSERT_EQ(fake.Number("LATE "), 2000);
    bool heard = false;
    for (auto start = Clock::now(); !heard && Since(start) < 3000; std::this_thread::sleep_for(Ms(10))) {
        std::vector<LanPlayerInfo> players;
        client.EnumPlayers(0, players);
        heard = std::any_of(players.begin(), players.end(), [](const LanPlayerInfo& p) { return p.id == 2000; });
    }
    EXPECT_TRUE(heard);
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

TEST(LanHostile, AClientLeavesAHostGoneQuietByTheSessionsClockBeforeTheTransportGivesUp) {
    uint16_t discovery = FreeDiscoveryPort();
    Running host = Hostile({"host", std::to_string(discovery), "silent"});
    ASSERT_GT(host.Number("HOSTING "), 0);
    DrivenClock clock;
    LanSettings settings = Loopback(discovery);
    settings.clock = clock.Source();
    LanSession client(settings);
    ASSERT_NE(JoinFirst(client), 0u);
    host.Kill();
    std::this_thread::sleep_for(Ms(200));  // what was on its way has come
    // Short of the time-out the client stays; at it, it leaves at once, though the transport
    // itself gives up only after that long in real time and its resends back off.
    clock.AdvanceMs(settings.peerTimeoutMs - 1);
    std::this_thread::sleep_for(Ms(300));
    EXPECT_TRUE(client.InSession());
    clock.AdvanceMs(1);
    auto moved = Clock::now();
    while (client.InSession() && Since(moved) < 3000) std::this_thread::sleep_for(Ms(5));
    std::printf("a host gone quiet for the time-out by the session's clock was left after %d ms\n", Since(moved));
    EXPECT_FALSE(client.InSession());
}

TEST(LanHostile, BeyondItsBudgetAConnectionIsHeardByNobody) {
    // The clock stands still: everything falls in one second of the budget.
    DrivenClock clock;
    LanSession host(Driven(clock));
    ASSERT_EQ(host.Host("Dabber Session", MakeRandomGuid(), 0, 8), DP_OK);
    uint32_t hostId = 0;
    ASSERT_EQ(host.CreatePlayer("host", 0, hostId), DP_OK);
    std::atomic<int> heardByHost{0}, heardByThird{0};
    auto counter = [](std::atomic<int>& count) {
        return [&count](const uint8_t* data, size_t size) {
            if (size == 8 && Word(data + 4) == FIRE) ++count;
            return true;
        };
    };
    host.SetMessageFilter(counter(heardByHost));
    LanSession third(Loopback(host.DiscoveryPort()));
    ASSERT_NE(JoinFirst(third), 0u);
    third.SetMessageFilter(counter(heardByThird));
    // Twice the guaranteed budget, shots only (well within the frames and bytes).
    const int sent = 2 * int(LAN_PEER_GUARANTEED_PER_SECOND);
    Running flood = Hostile({"flood", std::to_string(host.SessionPort()), Hex(host.Instance()), "fire", "reliable",
                             std::to_string(sent), "1000"});
    ASSERT_GT(flood.Number("PLAYER "), 0);
    ASSERT_TRUE(flood.Wait(20000));
    std::this_thread::sleep_for(Ms(300));
    // Its hello and its player's creation came out of the same budget.
    const int within = int(LAN_PEER_GUARANTEED_PER_SECOND) - 2;
    std::printf("budget: %d shots sent, %d heard by the host, %d by a third machine\n", sent, heardByHost.load(),
                heardByThird.load());
    EXPECT_EQ(heardByHost.load(), within);
    EXPECT_EQ(heardByThird.load(), within) << "nothing past the budget is relayed";
}

TEST(LanHostile, AQueryFloodFromOneAddressHidesNoSession) {
    // One machine asks from one socket, or from many sockets of one address (more than a
    // second's answers, were they counted by socket), or many machines do, each from an
    // address of its own (whose repeat queries would take a second's answers). The honest
    // machine asks about once a second: its first query read in a second is answered.
    struct Case {
        int sockets, addresses;
        const char* perSecond;  // "0": as fast as it can
    };
    const Case cases[] = {{1, 1, "0"}, {250, 1, "0"}, {250, 1, "20000"}, {32, 32, "20000"}};
    for (const Case& c : cases) {
        LanSession host(Loopback());
        ASSERT_EQ(host.Host("Dabber Session", MakeRandomGuid(), 0, 8), DP_OK);
        uint32_t hostId = 0;
        ASSERT_EQ(host.CreatePlayer("host", 0, hostId), DP_OK);
        Running queries =
            Hostile({"queries", std::to_string(host.DiscoveryPort()), "10000", std::to_string(c.sockets), c.perSecond},
                    c.addresses);
        std::this_thread::sleep_for(Ms(200));
        // Each time, up to three enumerations, as a joining machine asks before it hosts: a
        // flood the host cannot read as fast as it comes drops queries in its socket.
        LanSession client(Loopback(host.DiscoveryPort()));
        int asked = 0, found = 0;
        for (; asked < 5; ++asked) {
            bool heard = false;
            for (int asking = 0; asking < 3 && !heard; ++asking) {
                std::vector<LanSessionInfo> sessions;
                ASSERT_EQ(client.EnumSessions(Guid(), sessions), DP_OK);
                heard = sessions.size() == 1 && sessions[0].instance == host.Instance();
            }
            found += heard;
            std::this_thread::sleep_for(Ms(800));
        }
        ASSERT_TRUE(queries.Wait(20000));
        std::printf(
            "during a query flood from %d socket(s) on %d address(es) %d of %d enumerations found the "
            "session; %s\n",
            c.sockets, c.addresses, found, asked, queries.Line("QUERIES ").c_str());
        EXPECT_EQ(found, asked) << c.sockets << " sockets on " << c.addresses << " addresses";
    }
}

// A seam for a session's LanSettings::reading: once armed, it holds the session's reading of
// the next datagram from an address (0: from anybody) until it is let go.
class ReadingHold {
public:
    std::function<void(uint32_t, uint16_t)> Seam() {
        return [this](uint32_t address, uint16_t) {
            std::unique_lock<std::mutex> guard(lock);
            if (!armed || (from != 0 && address != from)) return;
            armed = false;
            holding = true;
            changed.notify_all();
            changed.wait(guard, [&] { return !holding; });
        };
    }
    void Arm(uint32_t address) {
        std::lock_guard<std::mutex> guard(lock);
        from = address;
        armed = true;
    }
    // Whether a datagram is held within the wait.
    bool Held(int ms) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, Ms(ms), [&] { return holding; });
    }
    bool Holding() {
        std::lock_guard<std::mutex> guard(lock);
        return holding;
    }
    void Release() {
        std::lock_guard<std::mutex> guard(lock);
        armed = holding = false;
        changed.notify_all();
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    uint32_t from = 0;
    bool armed = false, holding = false;
};

// A message of the test's own: its sender and its number.
constexpr uint32_t NUMBERED = 0x5EED0000;

// The numbers of `from`'s numbered messages that `session` receives within the wait, until
// `count` came.
std::vector<uint32_t> NumberedFrom(LanSession& session, uint32_t from, size_t count, int ms) {
    std::vector<uint32_t> numbers;
    ReceiveFor(session, ms, [&](uint32_t sender, const uint8_t* data, size_t size) {
        if (sender == from && size == 8 && (Word(data + 4) & 0xFFFF0000) == NUMBERED)
            numbers.push_back(Word(data + 4) & 0xFFFF);
        return numbers.size() < count;
    });
    return numbers;
}

TEST(LanHostile, TheGamesCallsGoOnWhileTheSessionIsHeldReadingADatagram) {
    struct Case {
        const char* what;
        bool hostHeld;  // else the client
    };
    const Case cases[] = {
        {"a host reading a datagram of a hostile socket", true},
        {"a client reading a datagram of its host", false},
    };
    for (const Case& c : cases) {
        ReadingHold hold;  // outlives the sessions, whose threads it may hold
        LanSettings hostSettings = Loopback(), clientSettings = Loopback();
        (c.hostHeld ? hostSettings : clientSettings).reading = hold.Seam();
        LanSession host(hostSettings);
        const uint32_t hostId = Hosting(host);
        ASSERT_NE(hostId, 0u) << c.what;
        clientSettings.discoveryPort = host.DiscoveryPort();
        LanSession client(clientSettings);
        const uint32_t clientId = JoinFirst(client);
        ASSERT_NE(clientId, 0u) << c.what;
        LanSession& held = c.hostHeld ? host : client;
        LanSession& other = c.hostHeld ? client : host;
        const uint32_t heldId = c.hostHeld ? hostId : clientId, otherId = c.hostHeld ? clientId : hostId;

        // The held session's service thread stops in the middle of the transport's reading.
        int hostile = -1;
        if (c.hostHeld) {
            hostile = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            ASSERT_GE(hostile, 0);
            sockaddr_in mine{};
            mine.sin_family = AF_INET;
            inet_pton(AF_INET, LoopbackAddress().c_str(), &mine.sin_addr);
            ASSERT_EQ(bind(hostile, reinterpret_cast<sockaddr*>(&mine), sizeof mine), 0);
            hold.Arm(ntohl(mine.sin_addr.s_addr));
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(host.SessionPort());
            inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
            const uint8_t junk[] = {0xFF, 0xFF, 0x12, 0x34, 0x56, 0x78};
            ASSERT_EQ(sendto(hostile, junk, sizeof junk, 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                      ssize_t(sizeof junk));
        } else {
            hold.Arm(0);
            uint8_t poke[8];
            PutWord(poke, hostId);
            PutWord(poke + 4, NUMBERED | 0xFFFF);
            ASSERT_EQ(host.Send(hostId, clientId, DPSEND_GUARANTEED, poke, sizeof poke), DP_OK);
        }
        ASSERT_TRUE(hold.Held(LONG_REPLY_WAIT_MS)) << c.what;

        // Whatever the game's calls wait for, it is let go after a long wait.
        std::mutex doneLock;
        std::condition_variable doneChanged;
        bool done = false;
        std::thread letGo([&] {
            std::unique_lock<std::mutex> guard(doneLock);
            doneChanged.wait_for(guard, Ms(LONG_REPLY_WAIT_MS), [&] { return done; });
            hold.Release();
        });
        auto calls = Clock::now();
        std::vector<LanPlayerInfo> players;
        const int32_t listed = held.EnumPlayers(0, players);
        uint8_t buffer[LAN_MESSAGE_MAX];
        uint32_t from = 0, to = 0;
        size_t size = sizeof buffer;
        const int32_t received = held.Receive(from, to, DPRECEIVE_ALL, buffer, size);
        int32_t sent[3];
        for (uint32_t n = 0; n < 3; ++n) {
            uint8_t message[8];
            PutWord(message, heldId);
            PutWord(message + 4, NUMBERED | n);
            sent[n] = held.Send(heldId, otherId, DPSEND_GUARANTEED, message, sizeof message);
        }
        const int32_t toNobody = held.Send(heldId, 0x7777, 0, buffer, 8);
        const bool stillHeld = hold.Holding();
        const int took = Since(calls);
        {
            std::lock_guard<std::mutex> guard(doneLock);
            done = true;
        }
        doneChanged.notify_all();
        letGo.join();
        if (hostile >= 0) close(hostile);
        std::printf("%s: the game's calls took %d ms, the reading %s\n", c.what, took,
                    stillHeld ? "still held" : "let go first");
        EXPECT_TRUE(stillHeld) << c.what << ": the calls returned only when the reading was let go, after " << took
                               << " ms";
        EXPECT_EQ(listed, DP_OK) << c.what;
        EXPECT_EQ(players.size(), 2u) << c.what;
        EXPECT_TRUE(received == DP_OK || received == DPERR_NOMESSAGES) << c.what << ": " << received;
        for (int32_t result : sent) EXPECT_EQ(result, DP_OK) << c.what;
        EXPECT_EQ(toNobody, DPERR_INVALIDPLAYER) << c.what;
        // Once the reading goes on, what was sent meanwhile arrives, in its order.
        EXPECT_EQ(NumberedFrom(other, heldId, 3, int(LONG_REPLY_WAIT_MS)), (std::vector<uint32_t>{0, 1, 2})) << c.what;
    }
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
