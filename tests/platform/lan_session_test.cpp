// LAN sessions on loopback: several session objects of one process play the machines.
// Hosts take any free port and the enumerators ask that port, so parallel runs never meet.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <enet/protocol.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "common/loopback_port.h"
#include "lan_raw_peer.h"
#include "platform/lan_session.h"
#include "support/byte_order.h"

namespace {

using namespace platform;
using Ms = std::chrono::milliseconds;

Guid AppGuid(uint8_t seed) {
    Guid guid = MakeRandomGuid();
    guid.bytes[0] = seed;
    return guid;
}

LanSettings Loopback(uint16_t discoveryPort = 0, const char* address = "127.255.255.255") {
    LanSettings settings;
    settings.discoveryAddress = address;
    settings.discoveryPort = discoveryPort;
    settings.bindAddress = "0.0.0.0";
    settings.enumerateMs = 250;
    settings.replyWaitMs = 3000;
    settings.peerTimeoutMs = 1000;
    // Each machine from an address of its own: a host takes only a few connections of one.
    settings.localAddress = LoopbackAddress();
    return settings;
}

struct Received {
    int32_t result = 0;
    uint32_t from = 0;
    uint32_t to = 0;
    std::vector<uint8_t> bytes;
};

// Waits (bounded) for the next message of a session.
Received WaitMessage(LanSession& session, int ms = 3000) {
    Received r;
    auto end = std::chrono::steady_clock::now() + Ms(ms);
    uint8_t buffer[LAN_MESSAGE_MAX];
    do {
        size_t size = sizeof buffer;
        r.result = session.Receive(r.from, r.to, DPRECEIVE_ALL, buffer, size);
        if (r.result == DP_OK) {
            r.bytes.assign(buffer, buffer + size);
            return r;
        }
        std::this_thread::sleep_for(Ms(1));
    } while (std::chrono::steady_clock::now() < end);
    return r;
}

// Nothing more arrives within a short wait.
bool StaysQuiet(LanSession& session, int ms = 150) {
    std::this_thread::sleep_for(Ms(ms));
    return session.QueuedMessages() == 0;
}

std::vector<uint8_t> Bytes(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

// A host with one player and clients each with one player, all joined.
struct Table {
    Guid app = AppGuid(1);
    LanSession host{Loopback()};
    std::vector<std::unique_ptr<LanSession>> clients;
    std::vector<uint32_t> ids;  // ids[0] the host's player

    explicit Table(int clientCount) {
        EXPECT_EQ(host.Host("Dabber Session", app, 0, 8), DP_OK);
        uint32_t id = 0;
        EXPECT_EQ(host.CreatePlayer("host", 0, id), DP_OK);
        ids.push_back(id);
        for (int i = 0; i < clientCount; ++i) {
            auto client = std::make_unique<LanSession>(Loopback(host.DiscoveryPort()));
            std::vector<LanSessionInfo> found;
            EXPECT_EQ(client->EnumSessions(app, found), DP_OK);
            EXPECT_EQ(found.size(), 1u);
            if (found.empty()) break;
            EXPECT_EQ(client->Join(found[0].instance), DP_OK);
            EXPECT_EQ(client->CreatePlayer("client" + std::to_string(i), 0, id), DP_OK);
            ids.push_back(id);
            clients.push_back(std::move(client));
        }
        // Each machine hears of the players created after it joined: take those notices, so
        // that every test starts with empty queues.
        Settle(host, clients.size());
        for (size_t i = 0; i < clients.size(); ++i) Settle(*clients[i], clients.size() - 1 - i);
    }
    static void Settle(LanSession& s, size_t notices) {
        auto end = std::chrono::steady_clock::now() + Ms(3000);
        while (s.QueuedMessages() < notices && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(Ms(1));
        EXPECT_EQ(s.QueuedMessages(), notices);
        Drain(s);
    }
    static void Drain(LanSession& s) {
        while (s.QueuedMessages()) WaitMessage(s, 10);
    }
};

TEST(LanSession, EnumerationFindsTheSessionsOfItsApplicationOnly) {
    Guid app = AppGuid(2);
    LanSession first(Loopback()), second(Loopback()), other(Loopback());
    ASSERT_EQ(first.Host("Dabber Session", app, 0, 8), DP_OK);
    uint16_t port = first.DiscoveryPort();
    ASSERT_NE(port, 0);
    // The later hosts share the first one's query port, as machines share a LAN.
    LanSession secondHost(Loopback(port)), otherHost(Loopback(port));
    ASSERT_EQ(secondHost.Host("Second", app, 0, 4), DP_OK);
    ASSERT_EQ(otherHost.Host("Other game", AppGuid(3), 0, 8), DP_OK);
    uint32_t id = 0;
    ASSERT_EQ(first.CreatePlayer("p", 0, id), DP_OK);

    for (const char* address : {"127.255.255.255", "127.0.0.1"}) {
        SCOPED_TRACE(address);
        LanSession finder(Loopback(port, address));
        std::vector<LanSessionInfo> found;
        ASSERT_EQ(finder.EnumSessions(app, found), DP_OK);
        if (std::string(address) == "127.0.0.1") {
            // A single address reaches one of the sockets sharing the port; it is one of ours
            // or none of them answered for the other application.
            EXPECT_LE(found.size(), 1u);
            continue;
        }
        ASSERT_EQ(found.size(), 2u);
        std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.name < b.name; });
        EXPECT_EQ(found[0].name, "Dabber Session");
        EXPECT_EQ(found[0].maxPlayers, 8u);
        EXPECT_EQ(found[0].currentPlayers, 1u);
        EXPECT_TRUE(found[0].application == app);
        EXPECT_EQ(found[1].name, "Second");
        EXPECT_EQ(found[1].maxPlayers, 4u);
        EXPECT_EQ(found[1].currentPlayers, 0u);
        EXPECT_FALSE(found[0].instance == found[1].instance);
    }
}

TEST(LanSession, AHostAskingForAnyQueryPortGetsOneNoOtherHostHolds) {
    // Sockets holding many ports as a host's shared query socket does, and hosts asking for
    // any free port beside them: none of them is handed a port already held.
    std::set<uint16_t> held;
    std::vector<int> holders;
    for (int i = 0; i < 2500; ++i) {
        int sock = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(sock, 0);
        holders.push_back(sock);
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t length = sizeof address;
        ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length), 0);
        held.insert(ntohs(address.sin_port));
    }
    int shared = 0;
    for (int i = 0; i < 50; ++i) {
        LanSession host(Loopback());
        ASSERT_EQ(host.Host("Dabber Session", AppGuid(6), 0, 8), DP_OK);
        shared += held.count(host.DiscoveryPort()) != 0;
        // Later hosts may still share the port it got.
        LanSession beside(Loopback(host.DiscoveryPort()));
        EXPECT_EQ(beside.Host("Second", AppGuid(6), 0, 8), DP_OK);
    }
    for (int sock : holders) close(sock);
    std::printf("beside %zu ports held, %d of 50 hosts got one of them\n", held.size(), shared);
    EXPECT_EQ(shared, 0);
}

TEST(LanSession, EnumerationWithoutHostsFindsNothingAndJoinNeedsAKnownInstance) {
    LanSession probe(Loopback());
    ASSERT_EQ(probe.Host("x", AppGuid(4), 0, 8), DP_OK);
    LanSession finder(Loopback(probe.DiscoveryPort()));
    std::vector<LanSessionInfo> found;
    EXPECT_EQ(finder.EnumSessions(AppGuid(5), found), DP_OK);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(finder.Join(MakeRandomGuid()), DPERR_NOSESSIONS);
    LanSettings bad = Loopback();
    bad.discoveryAddress = "not an address";
    EXPECT_EQ(LanSession(bad).EnumSessions(AppGuid(5), found), DPERR_INVALIDPARAMS);
    LanSettings badLocal = Loopback(probe.DiscoveryPort());
    badLocal.localAddress = "not an address";
    EXPECT_EQ(LanSession(badLocal).Initialize(), DPERR_INVALIDPARAMS);
    EXPECT_EQ(LanSession(badLocal).EnumSessions(AppGuid(5), found), DPERR_INVALIDPARAMS);
}

TEST(LanSession, PlayersHaveDistinctNonZeroIdsAndEveryMachineListsThem) {
    Table table(2);
    ASSERT_EQ(table.ids.size(), 3u);
    for (uint32_t id : table.ids) EXPECT_NE(id, 0u);
    EXPECT_NE(table.ids[0], table.ids[1]);
    EXPECT_NE(table.ids[1], table.ids[2]);
    for (LanSession* s : {&table.host, table.clients[0].get(), table.clients[1].get()}) {
        std::vector<LanPlayerInfo> players;
        ASSERT_EQ(s->EnumPlayers(0, players), DP_OK);
        ASSERT_EQ(players.size(), 3u);
        std::vector<LanPlayerInfo> local;
        ASSERT_EQ(s->EnumPlayers(DPENUMPLAYERS_LOCAL, local), DP_OK);
        EXPECT_EQ(local.size(), 1u);
        std::vector<LanPlayerInfo> remote;
        ASSERT_EQ(s->EnumPlayers(DPENUMPLAYERS_REMOTE, remote), DP_OK);
        EXPECT_EQ(remote.size(), 2u);
        // Which players are the host's is the session's knowledge on every machine.
        EXPECT_TRUE(s->IsHostPlayer(table.ids[0]));
        EXPECT_FALSE(s->IsHostPlayer(table.ids[1]));
        EXPECT_FALSE(s->IsHostPlayer(table.ids[2]));
        EXPECT_FALSE(s->IsHostPlayer(0));
    }
    std::vector<LanPlayerInfo> players;
    table.clients[1]->EnumPlayers(0, players);
    EXPECT_EQ(players[0].name, "host");
}

uint32_t Word(const Received& r, int index) {
    return r.bytes.size() >= size_t(index * 4 + 4) ? ReadLE32(r.bytes.data() + index * 4) : 0xFFFFFFFF;
}

TEST(LanSession, CreatedAndDestroyedPlayersAreAnnouncedToTheOthersFromSenderZero) {
    Table table(2);
    // A machine that joins late (each machine plays one player).
    LanSession a(Loopback(table.host.DiscoveryPort()));
    std::vector<LanSessionInfo> found;
    ASSERT_EQ(a.EnumSessions(table.app, found), DP_OK);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(a.Join(found[0].instance), DP_OK);
    uint32_t extra = 0;
    ASSERT_EQ(a.CreatePlayer("late", 0, extra), DP_OK);
    uint32_t second = 0;
    EXPECT_EQ(a.CreatePlayer("second on a", 0, second), DPERR_CANTCREATEPLAYER);
    for (LanSession* s : {&table.host, table.clients[1].get()}) {
        Received r = WaitMessage(*s);
        ASSERT_EQ(r.result, DP_OK);
        EXPECT_EQ(r.from, 0u);
        ASSERT_EQ(r.bytes.size(), SYSTEM_MESSAGE_SIZE);
        EXPECT_EQ(Word(r, 0), DPSYS_CREATEPLAYERORGROUP);
        EXPECT_EQ(Word(r, 1), DPPLAYERTYPE_PLAYER);
        EXPECT_EQ(Word(r, 2), extra);
        EXPECT_EQ(Word(r, 3), 4u);
    }
    EXPECT_TRUE(StaysQuiet(a));  // the creator hears nothing of its own player
    ASSERT_EQ(a.DestroyPlayer(extra), DP_OK);
    EXPECT_EQ(a.DestroyPlayer(extra), DPERR_INVALIDPLAYER);
    EXPECT_EQ(a.DestroyPlayer(table.ids[0]), DPERR_INVALIDPLAYER);  // not ours
    for (LanSession* s : {&table.host, table.clients[1].get()}) {
        Received r = WaitMessage(*s);
        ASSERT_EQ(r.result, DP_OK);
        EXPECT_EQ(r.from, 0u);
        EXPECT_EQ(Word(r, 0), DPSYS_DESTROYPLAYERORGROUP);
        EXPECT_EQ(Word(r, 2), extra);
        EXPECT_EQ(Word(r, 3), 3u);
    }
}

TEST(LanSession, SendToAllReachesEveryOtherPlayerOnceAndToOneOnlyThatOne) {
    Table table(3);
    for (uint32_t flags : {0u, DPSEND_GUARANTEED}) {
        SCOPED_TRACE(flags);
        // A client's message to all reaches the host and the other clients, not itself.
        ASSERT_EQ(table.clients[0]->Send(table.ids[1], 0, flags, "all", 3), DP_OK);
        for (LanSession* s : {&table.host, table.clients[1].get(), table.clients[2].get()}) {
            Received r = WaitMessage(*s);
            ASSERT_EQ(r.result, DP_OK);
            EXPECT_EQ(r.from, table.ids[1]);
            EXPECT_EQ(r.bytes, Bytes("all"));
        }
        EXPECT_TRUE(StaysQuiet(*table.clients[0]));
        // One client to another, through the host, which does not see it.
        ASSERT_EQ(table.clients[0]->Send(table.ids[1], table.ids[3], flags, "one", 3), DP_OK);
        Received r = WaitMessage(*table.clients[2]);
        ASSERT_EQ(r.result, DP_OK);
        EXPECT_EQ(r.from, table.ids[1]);
        EXPECT_EQ(r.to, table.ids[3]);
        EXPECT_TRUE(StaysQuiet(table.host));
        EXPECT_TRUE(StaysQuiet(*table.clients[1]));
        // The host to all.
        ASSERT_EQ(table.host.Send(table.ids[0], 0, flags, "h", 1), DP_OK);
        for (auto& c : table.clients) EXPECT_EQ(WaitMessage(*c).from, table.ids[0]);
        EXPECT_TRUE(StaysQuiet(table.host));
    }
    // Only a local player sends; only a known player receives.
    EXPECT_EQ(table.clients[0]->Send(table.ids[0], 0, 0, "x", 1), DPERR_INVALIDPLAYER);
    EXPECT_EQ(table.clients[0]->Send(table.ids[1], 999, 0, "x", 1), DPERR_INVALIDPLAYER);
}

TEST(LanSession, MessagesArriveInOrderAndReceiveReportsEmptyAndShortBuffers) {
    Table table(1);
    LanSession& c = *table.clients[0];
    uint32_t from = 0, to = 0;
    uint8_t buffer[LAN_MESSAGE_MAX];
    size_t size = sizeof buffer;
    EXPECT_EQ(c.Receive(from, to, DPRECEIVE_ALL, buffer, size), DPERR_NOMESSAGES);
    for (uint32_t i = 0; i < 50; ++i) {
        uint8_t m[8];
        WriteLE32(m, i);
        WriteLE32(m + 4, 0x1);
        ASSERT_EQ(table.host.Send(table.ids[0], table.ids[1], DPSEND_GUARANTEED, m, 8), DP_OK);
    }
    auto end = std::chrono::steady_clock::now() + Ms(3000);
    while (c.QueuedMessages() < 50 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(Ms(1));
    ASSERT_EQ(c.QueuedMessages(), 50u);
    Received first = WaitMessage(c);
    ASSERT_EQ(first.result, DP_OK);
    EXPECT_EQ(Word(first, 0), 0u);
    // Too small: the size needed comes back and the message stays first in line.
    size = 4;
    EXPECT_EQ(c.Receive(from, to, DPRECEIVE_ALL, buffer, size), DPERR_BUFFERTOOSMALL);
    EXPECT_EQ(size, 8u);
    for (uint32_t i = 1; i < 50; ++i) {
        Received r = WaitMessage(c);
        ASSERT_EQ(r.result, DP_OK);
        EXPECT_EQ(Word(r, 0), i);
    }
    EXPECT_EQ(WaitMessage(c, 50).result, DPERR_NOMESSAGES);
}

TEST(LanSession, MessagesOverTheLimitAreRefusedAtTheSender) {
    Table table(1);
    std::vector<uint8_t> big(LAN_MESSAGE_MAX + 1, 7);
    EXPECT_EQ(table.host.Send(table.ids[0], 0, DPSEND_GUARANTEED, big.data(), big.size()), DPERR_SENDTOOBIG);
    EXPECT_EQ(table.host.Send(table.ids[0], 0, DPSEND_GUARANTEED, big.data(), LAN_MESSAGE_MAX), DP_OK);
    Received r = WaitMessage(*table.clients[0]);
    ASSERT_EQ(r.result, DP_OK);
    EXPECT_EQ(r.bytes.size(), LAN_MESSAGE_MAX);
}

TEST(LanSession, TheSessionTakesEightPlayersAtMost) {
    Table table(7);
    ASSERT_EQ(table.ids.size(), 8u);
    uint32_t id = 1;
    EXPECT_EQ(table.host.CreatePlayer("ninth", 0, id), DPERR_CANTCREATEPLAYER);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(table.clients[3]->CreatePlayer("ninth", 0, id), DPERR_CANTCREATEPLAYER);
    LanSession late(Loopback(table.host.DiscoveryPort()));
    std::vector<LanSessionInfo> found;
    // A full session is not listed: there is nothing to join.
    ASSERT_EQ(late.EnumSessions(table.app, found), DP_OK);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(late.Join(table.host.Instance()), DPERR_NOSESSIONS);
}

TEST(LanSession, TheHostClosingDestroysEveryRemotePlayerOfItsClients) {
    Table table(2);
    table.host.Close();
    for (auto& c : table.clients) {
        std::vector<uint32_t> destroyed;
        for (int i = 0; i < 2; ++i) {
            Received r = WaitMessage(*c);
            ASSERT_EQ(r.result, DP_OK);
            EXPECT_EQ(r.from, 0u);
            EXPECT_EQ(Word(r, 0), DPSYS_DESTROYPLAYERORGROUP);
            destroyed.push_back(Word(r, 2));
        }
        EXPECT_NE(std::find(destroyed.begin(), destroyed.end(), table.ids[0]), destroyed.end());
        EXPECT_FALSE(c->InSession());
    }
}

TEST(LanSession, AHostilePeerCannotSpeakForOthersNorStallTheQueue) {
    Table table(1);
    RawPeer raw(table.host.SessionPort());
    // Not yet admitted: nothing it sends counts.
    raw.Send(Frame(9, {table.ids[0], 0}, 4));
    raw.Send(Frame(4, {1, 0}, 0));
    // Admitted with the right instance, it gets the roster and may create a player.
    std::vector<uint8_t> hello{1};
    Guid instance = table.host.Instance();
    hello.insert(hello.end(), instance.bytes, instance.bytes + 16);
    raw.Send(hello);
    std::vector<uint8_t> welcome = raw.Pump(ENET_EVENT_TYPE_RECEIVE);
    ASSERT_FALSE(welcome.empty());
    EXPECT_EQ(welcome[0], 2);
    std::vector<uint8_t> create = Frame(4, {77, 0});
    create.push_back(3);
    create.insert(create.end(), {'b', 'a', 'd'});
    raw.Send(create);
    std::vector<uint8_t> reply = raw.Pump(ENET_EVENT_TYPE_RECEIVE);
    ASSERT_EQ(reply.size(), 9u);
    uint32_t rawId = ReadLE32(reply.data() + 5);
    ASSERT_NE(rawId, 0u);
    Received created = WaitMessage(table.host);
    EXPECT_EQ(Word(created, 2), rawId);
    Received told = WaitMessage(*table.clients[0]);  // the honest client hears of it too
    EXPECT_EQ(told.from, 0u);
    EXPECT_EQ(Word(told, 2), rawId);

    struct Case {
        const char* what;
        std::vector<uint8_t> frame;
    };
    std::vector<uint8_t> oversized = Frame(9, {rawId, 0}, LAN_MESSAGE_MAX + 1);
    Case cases[] = {
        {"speaking for the host's player", Frame(9, {table.ids[0], 0}, 8)},
        {"speaking for the honest client", Frame(9, {table.ids[1], table.ids[0]}, 8)},
        {"speaking as sender 0", Frame(9, {0, 0}, 16)},
        {"a truncated header", {9, 1, 2}},
        {"an empty frame", {}},
        {"an unknown kind", Frame(200, {1, 2, 3})},
        {"host-only frames", Frame(6, {555, 0}, 1)},
        {"a removal of another's player", Frame(7, {table.ids[1]})},
        {"a name running past the frame",
         [] {
             auto f = Frame(4, {78, 0});
             f.push_back(200);
             return f;
         }()},
    };
    for (auto& c : cases) raw.Send(c.frame);
    // A frame longer than any the session sends is refused by the transport itself (sent
    // reliably, it would hold up the rest of its sender's reliable frames for good).
    raw.Send(oversized, ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
    // A flood of its own messages to the host alone.
    for (int i = 0; i < 200; ++i) raw.Send(Frame(9, {rawId, table.ids[0]}, 8));
    raw.Send(Frame(9, {rawId, 0}, 4));
    raw.Pump(ENET_EVENT_TYPE_NONE, 300);

    // Everything the host queued came from the raw peer's own player, within the limit.
    int fromRaw = 0;
    for (Received r = WaitMessage(table.host, 300); r.result == DP_OK; r = WaitMessage(table.host, 100)) {
        EXPECT_EQ(r.from, rawId);
        EXPECT_LE(r.bytes.size(), LAN_MESSAGE_MAX);
        ++fromRaw;
    }
    EXPECT_EQ(fromRaw, 201);
    // The honest client sees only the broadcast one, and still the same roster.
    Received r = WaitMessage(*table.clients[0]);
    EXPECT_EQ(r.from, rawId);
    EXPECT_EQ(r.bytes.size(), 4u);
    EXPECT_TRUE(StaysQuiet(*table.clients[0]));
    std::vector<LanPlayerInfo> players;
    table.clients[0]->EnumPlayers(0, players);
    EXPECT_EQ(players.size(), 3u);
    // The session goes on.
    ASSERT_EQ(table.clients[0]->Send(table.ids[1], 0, DPSEND_GUARANTEED, "ok", 2), DP_OK);
    EXPECT_EQ(WaitMessage(table.host).bytes, Bytes("ok"));
}

TEST(LanSession, APeerWhoseConnectionIsLostIsDestroyedForTheOthers) {
    Table table(1);
    uint32_t rawId = 0;
    {
        RawPeer raw(table.host.SessionPort());
        std::vector<uint8_t> hello{1};
        Guid instance = table.host.Instance();
        hello.insert(hello.end(), instance.bytes, instance.bytes + 16);
        raw.Send(hello);
        raw.Pump(ENET_EVENT_TYPE_RECEIVE);
        std::vector<uint8_t> create = Frame(4, {1, 0});
        create.push_back(0);
        raw.Send(create);
        std::vector<uint8_t> reply = raw.Pump(ENET_EVENT_TYPE_RECEIVE);
        ASSERT_EQ(reply.size(), 9u);
        rawId = ReadLE32(reply.data() + 5);
        ASSERT_EQ(WaitMessage(table.host).result, DP_OK);
        ASSERT_EQ(WaitMessage(*table.clients[0]).result, DP_OK);
        // Gone without a word: the socket closes, no disconnect is sent.
    }
    for (LanSession* s : {&table.host, table.clients[0].get()}) {
        Received r = WaitMessage(*s, 5000);
        ASSERT_EQ(r.result, DP_OK);
        EXPECT_EQ(r.from, 0u);
        EXPECT_EQ(Word(r, 0), DPSYS_DESTROYPLAYERORGROUP);
        EXPECT_EQ(Word(r, 2), rawId);
    }
}

}  // namespace

namespace {

// A client whose host went away keeps its transport until it closes: a new session is
// refused until then (rather than started over the running one), and made after it.
TEST(LanSession, AClientWhoseHostWentAwayOpensNoSessionUntilItCloses) {
    Table table(1);
    LanSession& client = *table.clients[0];
    table.host.Close();
    auto end = std::chrono::steady_clock::now() + Ms(5000);
    while (client.InSession() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(Ms(1));
    ASSERT_FALSE(client.InSession());
    EXPECT_EQ(client.Host("Dabber Session", table.app, 0, 8), DPERR_GENERIC);
    EXPECT_EQ(client.Join(table.host.Instance()), DPERR_GENERIC);
    EXPECT_EQ(client.Close(), DP_OK);
    EXPECT_EQ(client.Host("Dabber Session", table.app, 0, 8), DP_OK);
    EXPECT_TRUE(client.IsHost());
}

// The join's wait for the connection ends when the connection is lost before it is made:
// here the session's guard drops it, the "host" (a socket where the session's port was)
// answering the request with a command far ahead of its channel.
TEST(LanSession, AJoinWhoseConnectionIsLostBeforeItIsMadeEndsAtOnce) {
    const std::string at = LoopbackAddress();
    Guid app = AppGuid(9), instance;
    in_addr address{};
    inet_pton(AF_INET, at.c_str(), &address);
    std::unique_ptr<LanSession> client;
    sockaddr_in port{};
    {
        LanSettings settings = Loopback();
        settings.bindAddress = at;
        LanSession host(settings);
        ASSERT_EQ(host.Host("Dabber Session", app, 0, 8), DP_OK);
        instance = host.Instance();
        port.sin_family = AF_INET;
        port.sin_addr = address;
        port.sin_port = htons(host.SessionPort());
        client = std::make_unique<LanSession>(Loopback(host.DiscoveryPort(), at.c_str()));
        std::vector<LanSessionInfo> found;
        ASSERT_EQ(client->EnumSessions(app, found), DP_OK);
        ASSERT_EQ(found.size(), 1u);
    }
    // The session's port, now a plain socket's.
    int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&port), sizeof port), 0);
    std::atomic<bool> answered{false};
    std::thread answering([&] {
        pollfd fd{sock, POLLIN, 0};
        if (poll(&fd, 1, 10000) != 1) return;
        uint8_t request[1500];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        if (recvfrom(sock, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &length) <= 0) return;
        // To the client's connection (its only slot, 0), without a sent time: a reliable
        // command on channel 0 numbered 5000, past what a connection may have waiting.
        const uint8_t far[] = {0x00, 0x00, ENET_PROTOCOL_COMMAND_SEND_RELIABLE, 0, 5000 >> 8, 5000 & 0xFF, 0, 0};
        sendto(sock, far, sizeof far, 0, reinterpret_cast<sockaddr*>(&from), length);
        answered = true;
    });
    client->SetReplyWait(60000);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(client->Join(instance), DPERR_NOCONNECTION);
    const auto took = std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - asked).count();
    answering.join();
    close(sock);
    EXPECT_TRUE(answered);
    EXPECT_LT(took, 30000) << "the join waited out its reply wait after its connection was dropped";
    EXPECT_FALSE(client->InSession());
}

}  // namespace

namespace {

// What a host's game sends a client in one burst goes on the wire before the host counts
// what the client has not acknowledged: frames ENet has not sent yet are no client's doing.
TEST(LanSession, ABurstOfFramesToAClientIsSentBeforeWhatItHasNotAcknowledgedIsCounted) {
    std::mutex lock;
    std::condition_variable changed;
    bool holding = false, held = false;
    LanSettings settings = Loopback();
    // The host's session thread can be held on the next datagram its connections send.
    settings.reading = [&](uint32_t, uint16_t) {
        std::unique_lock<std::mutex> guard(lock);
        if (!holding) return;
        held = true;
        changed.notify_all();
        changed.wait(guard, [&] { return !holding; });
    };
    Guid app = AppGuid(7);
    LanSession host(settings);
    ASSERT_EQ(host.Host("Dabber Session", app, 0, 8), DP_OK);
    uint32_t hostId = 0, clientId = 0;
    ASSERT_EQ(host.CreatePlayer("host", 0, hostId), DP_OK);
    LanSettings clientSettings = Loopback(host.DiscoveryPort());
    clientSettings.peerTimeoutMs = 10000;
    LanSession client(clientSettings);
    std::vector<LanSessionInfo> found;
    ASSERT_EQ(client.EnumSessions(app, found), DP_OK);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(client.Join(found[0].instance), DP_OK);
    ASSERT_EQ(client.CreatePlayer("client", 0, clientId), DP_OK);
    // Held on the client's keep-alive, which makes no event: the burst is handed to ENet in
    // the turn's last step, just before the connections are checked.
    {
        std::unique_lock<std::mutex> guard(lock);
        holding = true;
        ASSERT_TRUE(changed.wait_for(guard, Ms(5000), [&] { return held; })) << "the client's keep-alive";
    }
    // More than a connection may leave unacknowledged, all unreliable and each in one
    // datagram (what ENet must split it sends as reliable fragments, kept until acknowledged).
    std::vector<uint8_t> frame(1024, 0x42);
    const size_t count = LAN_PEER_OUTGOING_LIMIT / frame.size() + 100;
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(host.Send(hostId, clientId, 0, frame.data(), frame.size()), DP_OK);
    {
        std::lock_guard<std::mutex> guard(lock);
        holding = false;
    }
    changed.notify_all();
    Received first = WaitMessage(client);
    EXPECT_EQ(first.result, DP_OK) << "the burst arrives";
    std::this_thread::sleep_for(Ms(500));
    EXPECT_TRUE(client.InSession()) << "the client keeps its connection";
    std::vector<LanPlayerInfo> players;
    host.EnumPlayers(0, players);
    EXPECT_EQ(players.size(), 2u);
}

}  // namespace
