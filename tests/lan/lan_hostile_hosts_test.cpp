// LAN clients against a hostile or broken host: more than the client asked for, players it
// never announced, rosters past the seats, and a host killed or gone quiet.
// The honest machines are sessions of this process; what is measured is printed for the record.
#include "hostile_sessions.h"

namespace {

using namespace platform;
using namespace hostile;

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

}  // namespace
