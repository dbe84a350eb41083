// LAN sessions against hostile machines at the door: handshakes never finished, connections
// and players that never play, more seats than one machine holds, joins over and over.
// The honest machines are sessions of this process; what is measured is printed for the record.
#include "hostile_sessions.h"

namespace {

using namespace platform;
using namespace hostile;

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
    Running squat = Hostile({"squat", std::to_string(host.SessionPort()), Hex(host.Instance()), "6", "90000"}, 6);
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

}  // namespace
