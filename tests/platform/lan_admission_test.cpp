// A host's admission, rule by rule: which connection it hears, what it answers, its budgets
// per second of the session's clock, the bounds of what it keeps for a connection and which
// connection gives way. Each rule is tested on its own, on a clock the test moves.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <enet/protocol.h>
#include <sys/socket.h>

#include <string>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "common/loopback_port.h"
#include "common/resident_memory.h"
#include "lan_raw_peer.h"
#include "platform/lan_session.h"
#include "platform/lan_session_state.h"
#include "platform/lan_wire.h"
#include "support/byte_order.h"

namespace {

using namespace platform;
using Ms = std::chrono::milliseconds;

// The session's clock, standing still until the test moves it.
struct DrivenClock {
    std::atomic<uint64_t> now{1000};
    std::function<uint64_t()> Source() {
        return [this] { return now.load(); };
    }
    void Advance(uint64_t ms) { now += ms; }
};

LanSettings Loopback(uint16_t discoveryPort = 0) {
    LanSettings settings;
    settings.discoveryAddress = "127.255.255.255";
    settings.discoveryPort = discoveryPort;
    settings.bindAddress = "0.0.0.0";
    settings.enumerateMs = 250;
    settings.replyWaitMs = 3000;
    settings.localAddress = LoopbackAddress();
    return settings;
}

// The loopback address `i` after `base`.
std::string AddressAfter(const std::string& base, int i) {
    in_addr address{};
    inet_pton(AF_INET, base.c_str(), &address);
    address.s_addr = htonl(ntohl(address.s_addr) + uint32_t(i));
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// A host on a driven clock with its own player, and raw connections to it. Nobody times out
// while the test moves the clock (the time-out is longer than any test's moves).
struct RawHost {
    DrivenClock clock;
    std::unique_ptr<LanSession> host;
    uint32_t hostId = 0;

    explicit RawHost(uint32_t admitMs = 10000, uint32_t seats = 8, uint32_t timeoutMs = 20000) {
        LanSettings settings = Loopback();
        settings.clock = clock.Source();
        settings.peerTimeoutMs = timeoutMs;
        settings.admitMs = admitMs;
        host = std::make_unique<LanSession>(settings);
        EXPECT_EQ(host->Host("Dabber Session", MakeRandomGuid(), 0, seats), DP_OK);
        EXPECT_EQ(host->CreatePlayer("host", 0, hostId), DP_OK);
    }
    uint16_t Port() const { return host->SessionPort(); }
    // Says hello on `raw`: whether it was welcomed.
    bool Admit(RawPeer& raw) {
        raw.Send(HelloFrame(host->Instance()));
        auto welcome = raw.Next(3000);
        return welcome && !welcome->empty() && (*welcome)[0] == 2;
    }
    // Asks for a player on `raw`: the id the reply names (0: refused), or none without reply.
    std::optional<uint32_t> Create(RawPeer& raw, uint32_t ticket, int ms = 3000) {
        raw.Send(CreateFrame(ticket));
        auto end = std::chrono::steady_clock::now() + Ms(ms);
        while (std::chrono::steady_clock::now() < end) {
            auto frame = raw.Next(10);
            if (frame && frame->size() == 9 && (*frame)[0] == 5 && ReadLE32(frame->data() + 1) == ticket)
                return ReadLE32(frame->data() + 5);
        }
        return std::nullopt;
    }
    size_t Players() {
        std::vector<LanPlayerInfo> players;
        host->EnumPlayers(0, players);
        return players.size();
    }
    // The messages waiting on the host, taken.
    std::vector<uint32_t> Senders() {
        std::vector<uint32_t> senders;
        uint8_t buffer[LAN_MESSAGE_MAX];
        uint32_t from = 0, to = 0;
        size_t size = sizeof buffer;
        while (host->Receive(from, to, DPRECEIVE_ALL, buffer, size) == DP_OK) {
            senders.push_back(from);
            size = sizeof buffer;
        }
        return senders;
    }
};

// On `raw`'s own socket: `count` packets of the largest size a session takes, each left one
// fragment short (the first of two sent), numbered after what the connection sent.
void LeaveUnfinished(RawPeer& raw, int count) {
    const ENetPeer* peer = raw.peer;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = peer->address.host;
    address.sin_port = htons(peer->address.port);
    const uint16_t header =
        uint16_t(peer->outgoingPeerID | peer->outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT |
                 ENET_PROTOCOL_HEADER_FLAG_SENT_TIME);
    const uint32_t total = uint32_t(lan::DATA_HEADER + LAN_MESSAGE_MAX), first = total / 2;
    for (int i = 0; i < count; ++i) {
        const uint16_t start = uint16_t(peer->channels[0].outgoingReliableSequenceNumber + 1 + 2 * i);
        uint16_t words[2] = {ENET_HOST_TO_NET_16(header), ENET_HOST_TO_NET_16(uint16_t(enet_time_get()))};
        std::vector<uint8_t> datagram(reinterpret_cast<uint8_t*>(words), reinterpret_cast<uint8_t*>(words) + 4);
        ENetProtocolSendFragment command{};
        command.header.command =
            uint8_t(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT) | uint8_t(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE);
        command.header.channelID = 0;
        command.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(start);
        command.startSequenceNumber = ENET_HOST_TO_NET_16(start);
        command.dataLength = ENET_HOST_TO_NET_16(uint16_t(first));
        command.fragmentCount = ENET_HOST_TO_NET_32(2);
        command.fragmentNumber = 0;
        command.totalLength = ENET_HOST_TO_NET_32(total);
        command.fragmentOffset = 0;
        const auto* bytes = reinterpret_cast<const uint8_t*>(&command);
        datagram.insert(datagram.end(), bytes, bytes + sizeof command);
        datagram.resize(datagram.size() + first, 0x46);
        sendto(raw.host->socket, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&address),
               sizeof address);
        // Let the receiver keep up with its socket.
        if (i % 64 == 63) raw.Next(2);
    }
}

}  // namespace

TEST(LanAdmission, AConnectionsBudgetStartsAgainEachSecondOfTheSessionsClock) {
    // Guaranteed frames: fewer than a second's budget in each of three seconds, more than
    // one second's in all.
    lan::Connection guaranteed;
    uint64_t now = 1000;
    for (int second = 0; second < 3; ++second, now += 1000)
        for (uint32_t i = 0; i < LAN_PEER_GUARANTEED_PER_SECOND - 100; ++i)
            ASSERT_TRUE(guaranteed.Take(now, 20, true)) << "second " << second << ", frame " << i;
    // Bytes: frames of one size, far fewer than the frame budget, past the byte budget.
    lan::Connection bytes;
    const size_t size = 1400, fit = LAN_PEER_BYTES_PER_SECOND / size;
    for (int second = 0; second < 2; ++second, now += 1000) {
        size_t taken = 0;
        for (int i = 0; i < 3000; ++i) taken += bytes.Take(now, size, false);
        EXPECT_EQ(taken, fit) << "second " << second;
    }
}

TEST(LanAdmission, AnAllowanceKeepsNoMoreThanItsMostHoweverLongItWasNotUsed) {
    lan::Allowance allowance;
    allowance.perSecond = 13;
    allowance.most = 130;
    uint64_t now = 1000;
    int taken = 0;
    while (allowance.Take(now)) ++taken;
    EXPECT_EQ(taken, 130) << "full at first";
    // Ten minutes unused, then a burst at one instant.
    now += 600000;
    taken = 0;
    while (allowance.Take(now) && taken < 100000) ++taken;
    EXPECT_EQ(taken, 130);
    // And again what a second gives.
    now += 1000;
    taken = 0;
    while (allowance.Take(now)) ++taken;
    EXPECT_EQ(taken, 13);
}

TEST(LanAdmission, AHelloIsAnsweredOnce) {
    RawHost table;
    RawPeer raw(table.Port());
    ASSERT_TRUE(table.Admit(raw));
    raw.Send(HelloFrame(table.host->Instance()));
    EXPECT_FALSE(raw.Next(300)) << "a second welcome";
}

TEST(LanAdmission, OnlyAConnectionWhoseHelloWasWelcomedCreatesAPlayer) {
    struct Case {
        const char* what;
        bool hello;  // to another session
    };
    const Case cases[] = {
        {"never said hello", false},
        {"said hello to another session", true},
    };
    RawHost table;
    for (const Case& c : cases) {
        RawPeer raw(table.Port());
        if (c.hello) {
            raw.Send(HelloFrame(MakeRandomGuid()));
            auto refusal = raw.Next(3000);
            ASSERT_TRUE(refusal && !refusal->empty() && (*refusal)[0] == 3) << c.what;
        }
        EXPECT_FALSE(table.Create(raw, 7, 300)) << c.what;
        EXPECT_EQ(table.Players(), 1u) << c.what;
    }
}

TEST(LanAdmission, AMachineThatDestroyedItsPlayerKeepsItsConnectionAndCreatesAnotherAfterTheInterval) {
    // Destroyed after the admission time: it is a connection without a player from then on.
    const uint32_t admitMs = 2000;
    RawHost table(admitMs);
    RawPeer raw(table.Port());
    ASSERT_TRUE(table.Admit(raw));
    auto first = table.Create(raw, 1);
    ASSERT_TRUE(first && *first != 0);
    table.clock.Advance(admitMs + 500);
    raw.Send(Frame(7, {*first}));
    auto end = std::chrono::steady_clock::now() + Ms(3000);
    while (table.Players() > 1 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(Ms(2));
    EXPECT_EQ(table.Players(), 1u);
    raw.Next(300);
    EXPECT_FALSE(raw.dropped) << "the connection stays after its player went";
    table.clock.Advance(LAN_PEER_CREATE_INTERVAL_MS);
    auto second = table.Create(raw, 2);
    ASSERT_TRUE(second) << "answered";
    EXPECT_NE(*second, 0u) << "a new player";
    EXPECT_EQ(table.Players(), 2u);
}

TEST(LanAdmission, AMessageOfTheLargestSizeIsHeard) {
    RawHost table;
    RawPeer raw(table.Port());
    ASSERT_TRUE(table.Admit(raw));
    auto id = table.Create(raw, 1);
    ASSERT_TRUE(id && *id != 0);
    table.Senders();  // the creation's notice
    raw.Send(Frame(9, {*id, 0}, LAN_MESSAGE_MAX));
    raw.Send(Frame(9, {*id, 0}, 1));
    std::vector<size_t> sizes;
    auto end = std::chrono::steady_clock::now() + Ms(3000);
    while (sizes.size() < 2 && std::chrono::steady_clock::now() < end) {
        uint8_t buffer[LAN_MESSAGE_MAX];
        uint32_t from = 0, to = 0;
        size_t size = sizeof buffer;
        if (table.host->Receive(from, to, DPRECEIVE_ALL, buffer, size) == DP_OK)
            sizes.push_back(size);
        else
            std::this_thread::sleep_for(Ms(2));
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{LAN_MESSAGE_MAX, 1}));
}

TEST(LanAdmission, AConnectionThatAcknowledgesNothingIsDroppedPastWhatItMayHaveUnacknowledged) {
    struct Case {
        const char* what;
        size_t size;
        int count;
    };
    // Each past one bound and within the other.
    const Case cases[] = {
        {"bytes", LAN_MESSAGE_MAX, int(LAN_PEER_OUTGOING_LIMIT / LAN_MESSAGE_MAX) + 40},
        {"packets", 8, int(LAN_PEER_OUTGOING_PACKETS_LIMIT) + 400},
    };
    for (const Case& c : cases) {
        RawHost table;
        RawPeer raw(table.Port());
        ASSERT_TRUE(table.Admit(raw)) << c.what;
        auto id = table.Create(raw, 1);
        ASSERT_TRUE(id && *id != 0) << c.what;
        // From now on it acknowledges nothing; the host sends it shots.
        std::vector<uint8_t> shot(c.size, 0x21);
        // (Once it is dropped, its player is gone and a send to it is refused.)
        for (int i = 0; i < c.count; ++i)
            if (table.host->Send(table.hostId, *id, DPSEND_GUARANTEED, shot.data(), shot.size()) != DP_OK) break;
        auto end = std::chrono::steady_clock::now() + Ms(3000);
        while (table.Players() > 1 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(Ms(5));
        EXPECT_EQ(table.Players(), 1u) << "dropped past its unacknowledged " << c.what;
    }
}

TEST(LanAdmission, MakingRoomDropsTheConnectionHeldLongestWithoutAPlayer) {
    RawHost table;
    const int keep = int(LAN_MAX_PLAYERS_LIMIT + LAN_SPARE_CONNECTIONS);
    const std::string base = LoopbackAddress(keep + 1);
    // Every slot kept, by connections made one after another on the session's clock.
    std::vector<std::unique_ptr<RawPeer>> idle;
    for (int i = 0; i < keep; ++i) {
        idle.push_back(std::make_unique<RawPeer>(table.Port(), AddressAfter(base, i)));
        ASSERT_TRUE(table.Admit(*idle.back())) << i;
        table.clock.Advance(100);
    }
    table.clock.Advance(LAN_JOIN_GRACE_MS);
    RawPeer late(table.Port(), AddressAfter(base, keep));
    ASSERT_TRUE(table.Admit(late));
    auto end = std::chrono::steady_clock::now() + Ms(3000);
    while (!idle.front()->dropped && std::chrono::steady_clock::now() < end) idle.front()->Next(10);
    for (auto& raw : idle) raw->Next(20);
    EXPECT_TRUE(idle.front()->dropped) << "the one held longest";
    for (int i = 1; i < keep; ++i) EXPECT_FALSE(idle[size_t(i)]->dropped) << i;
}

TEST(LanAdmission, AConnectionNotAdmittedHearsNothingOfTheSession) {
    struct Case {
        const char* what;
        bool inALeftSlot;  // in the slot of an admitted connection that left
    };
    const Case cases[] = {{"never admitted", false}, {"in the slot an admitted one left", true}};
    for (const Case& c : cases) {
        RawHost table;
        if (c.inALeftSlot) {
            RawPeer gone(table.Port());
            ASSERT_TRUE(table.Admit(gone)) << c.what;
            enet_peer_disconnect(gone.peer, 0);
            gone.Pump(ENET_EVENT_TYPE_DISCONNECT);
        }
        RawPeer raw(table.Port());
        EXPECT_EQ(raw.peer->outgoingPeerID, 0) << "the first slot again: " << c.what;
        // The host's side of the handshake completes with what the raw peer sends next.
        raw.Next(200);
        ASSERT_EQ(table.host->Send(table.hostId, 0, DPSEND_GUARANTEED, "shot", 4), DP_OK);
        EXPECT_FALSE(raw.Next(300)) << c.what;
        EXPECT_FALSE(table.Create(raw, 3, 300)) << c.what;
        EXPECT_EQ(table.Players(), 1u) << c.what;
    }
}

TEST(LanAdmission, ADepartedPlayersQueuedMessagesAreNotReceived) {
    RawHost table;
    RawPeer raw(table.Port());
    ASSERT_TRUE(table.Admit(raw));
    auto id = table.Create(raw, 1);
    ASSERT_TRUE(id && *id != 0);
    auto end = std::chrono::steady_clock::now() + Ms(3000);
    while (table.host->QueuedMessages() < 1 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(Ms(2));
    table.Senders();  // the creation's notice
    for (int i = 0; i < 3; ++i) raw.Send(Frame(9, {*id, 0}, 8));
    raw.Send(Frame(7, {*id}));
    end = std::chrono::steady_clock::now() + Ms(3000);
    while (table.Players() > 1 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(Ms(2));
    ASSERT_EQ(table.Players(), 1u);
    EXPECT_EQ(table.Senders(), (std::vector<uint32_t>{0})) << "the notice of its going only";
}

TEST(LanAdmission, AHostAskedForMoreSeatsThanASessionHasHostsOneOfEightThatIsListed) {
    LanSession host(Loopback());
    ASSERT_EQ(host.Host("Dabber Session", MakeRandomGuid(), 0, 20), DP_OK);
    LanSession client(Loopback(host.DiscoveryPort()));
    std::vector<LanSessionInfo> found;
    ASSERT_EQ(client.EnumSessions(Guid(), found), DP_OK);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].maxPlayers, LAN_MAX_PLAYERS_LIMIT);
}

TEST(LanAdmission, UnfinishedPacketsWithinTheSizeCapParkNoMoreThanASecondsBudget) {
    RawHost table;
    RawPeer raw(table.Port());
    ASSERT_TRUE(table.Admit(raw));
    size_t before = ResidentBytes();
    // Within what the guard lets a connection make the transport keep in commands and how
    // far ahead they point: only their bytes tell.
    const int packets = int(LAN_PEER_AHEAD_MAX / 2) - 8;
    LeaveUnfinished(raw, packets);
    raw.Next(300);
    double grown = (double(ResidentBytes()) - double(before)) / (1 << 20);
    std::printf("%d unfinished packets of the largest size: the host grew %.1f MiB\n", packets, grown);
    EXPECT_FALSE(raw.dropped);
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(grown, 2.0 * LAN_PEER_BYTES_PER_SECOND / (1 << 20) + 1.0);
#endif
}

TEST(LanAdmission, ACreationIsAnsweredOnceASecondAndNotAtAllOnceTheConnectionHasItsPlayer) {
    RawHost table;
    RawPeer raw(table.Port());
    ASSERT_TRUE(table.Admit(raw));
    auto first = table.Create(raw, 1);
    ASSERT_TRUE(first && *first != 0);
    EXPECT_FALSE(table.Create(raw, 2, 300)) << "it has its player";
    raw.Send(Frame(7, {*first}));
    // Too soon after its last creation: refused once, then not answered within the second.
    auto refused = table.Create(raw, 3);
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, 0u);
    EXPECT_FALSE(table.Create(raw, 4, 300)) << "refused within the second";
    table.clock.Advance(LAN_PEER_CREATE_INTERVAL_MS);
    auto again = table.Create(raw, 5);
    ASSERT_TRUE(again);
    EXPECT_NE(*again, 0u);
}

namespace {

// A host whose connections do not time out while the clock moves minutes.
constexpr uint32_t LONG_TIMEOUT_MS = 600000;

// Moves the host's clock by `ms` in steps: before each the raw peer sends one state
// (unreliable, as an idle player's) and the host has had the time to hear it.
void MoveHeard(RawHost& table, RawPeer& raw, uint32_t player, uint64_t ms) {
    for (uint64_t moved = 0; moved < ms;) {
        raw.Send(Frame(9, {player, 0}, 8), 0);
        raw.Next(60);
        const uint64_t step = std::min<uint64_t>(5000, ms - moved);
        table.clock.Advance(step);
        moved += step;
    }
    raw.Next(100);
}

// Whether the raw peer's player is still seated after the host has had the time to see its
// clock.
bool Seated(RawHost& table, RawPeer& raw) {
    raw.Next(200);
    return !raw.dropped && table.Players() == 2;
}

}  // namespace

TEST(LanAdmission, APlayerThatNeverJoinsTheMatchKeepsItsSeatForAJoinsWholeWaitFromItsCreationOrTheHostsAnswer) {
    // Rows: how the player's time goes before the host's first word to it alone, and after.
    struct Case {
        const char* what;
        bool answered;    // the host answers it (as the game does its join request)
        uint64_t before;  // from its creation to the host's answer (or to the end)
        uint64_t after;   // from the host's answer
        bool seated;      // it still holds its seat
    };
    const uint64_t join = LAN_PLAYER_JOIN_MS;
    const Case cases[] = {
        // Its own machine held, or its host's match held or still loading, for most of a wait.
        {"silent for most of the wait", false, join - 2000, 0, true},
        {"never answered, the wait over", false, join + 1000, 0, false},
        // The host's answer came late: the player has the time again to load and join.
        {"answered late, then loading", true, join - 2000, join - 2000, true},
        {"answered late, never joining", true, join - 2000, join + 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawHost table(10000, 8, LONG_TIMEOUT_MS);
        RawPeer raw(table.Port(), LoopbackAddress());
        ASSERT_TRUE(table.Admit(raw));
        auto id = table.Create(raw, 1);
        ASSERT_TRUE(id && *id != 0);
        MoveHeard(table, raw, *id, c.before);
        if (c.answered) {
            uint8_t offer[24] = {};
            ASSERT_EQ(table.host->Send(table.hostId, *id, DPSEND_GUARANTEED, offer, sizeof offer), DP_OK);
            raw.Next(100);
            MoveHeard(table, raw, *id, c.after);
        }
        EXPECT_EQ(Seated(table, raw), c.seated);
    }
}

TEST(LanAdmission, APlayersTimeToJoinTheMatchRunsFromItsOwnCreationNotFromItsConnection) {
    // A connection whose creation was refused (its slot created a player within the second)
    // and that asked again: its player has the whole time from its own creation.
    RawHost table(10000, 8, LONG_TIMEOUT_MS);
    RawPeer first(table.Port(), LoopbackAddress());
    ASSERT_TRUE(table.Admit(first));
    auto gone = table.Create(first, 1);
    ASSERT_TRUE(gone && *gone != 0);
    first.Send(Frame(7, {*gone}));
    first.Next(100);
    auto refused = table.Create(first, 2);
    ASSERT_TRUE(refused);
    ASSERT_EQ(*refused, 0u) << "too soon after the last creation";
    // Asked again within the time a connection has to create its player.
    first.Next(60);
    table.clock.Advance(5000);
    auto id = table.Create(first, 3);
    ASSERT_TRUE(id && *id != 0);
    MoveHeard(table, first, *id, LAN_PLAYER_JOIN_MS - 2000);
    EXPECT_TRUE(Seated(table, first)) << "its creation was " << LAN_PLAYER_JOIN_MS - 2000 << " ms ago";
}
