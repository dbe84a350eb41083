// LAN sessions against hostile machines that flood: shots and frames faster than a host takes
// them, players made and unmade, requests while acknowledging slowly, more than a connection's
// budget, and a session held in the middle of reading a datagram.
// The honest machines are sessions of this process; what is measured is printed for the record.
#include <set>

#include "hostile_sessions.h"

namespace {

using namespace platform;
using namespace hostile;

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

TEST(LanHostile, NoticesOfALateJoinerReachEveryMachineAfterPlayersCameAndWent) {
    PlayedSession played;
    ASSERT_NE(played.honestId, 0u);
    played.Stop();
    // The honest machine reads ten messages every 16 ms, as the game does, and looks for the
    // late joiner's notice.
    uint32_t lateId = 0;
    // Every player whose creation it heard of: notices that come together are all kept.
    std::mutex seenLock;
    std::set<uint32_t> seen;
    auto heardOf = [&](uint32_t id) {
        std::lock_guard<std::mutex> guard(seenLock);
        return seen.count(id) > 0;
    };
    std::atomic<bool> reading{true};
    std::thread reader([&] {
        while (reading) {
            for (int i = 0; i < 10; ++i) {
                uint8_t buffer[LAN_MESSAGE_MAX];
                uint32_t from = 0, to = 0;
                size_t size = sizeof buffer;
                if (played.honest->Receive(from, to, DPRECEIVE_ALL, buffer, size) != DP_OK) break;
                if (from == 0 && size == SYSTEM_MESSAGE_SIZE && Word(buffer) == DPSYS_CREATEPLAYERORGROUP) {
                    std::lock_guard<std::mutex> guard(seenLock);
                    seen.insert(Word(buffer + 8));
                }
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
    while (lateId && !heardOf(lateId) && Since(joined) < 15000) std::this_thread::sleep_for(Ms(10));
    int heard = Since(joined);
    reading = false;
    reader.join();
    long made = churn.Number("MADE ", 30000) + churn2.Number("MADE ", 30000);
    std::printf("after %ld players came and went, the late joiner's notice %s after %d ms\n", made,
                heardOf(lateId) ? "came" : "never came", heard);
    ASSERT_NE(lateId, 0u);
    EXPECT_TRUE(heardOf(lateId)) << "the notice of the late joiner";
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

}  // namespace
