// The guard in front of the transport, rule by rule: datagrams made here are handed to it as
// ENet receives them from one made connection, on a clock the test moves, and what it counts
// and refuses is read from its record of the connection. The channel's progress is set as
// ENet would set it once it has handed commands on.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/lan_session.h"
#include "platform/lan_session_state.h"

namespace {

using namespace platform;

// One command as a machine puts it on the wire.
struct Command {
    uint8_t number = ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE;
    uint8_t channel = lan::UNRELIABLE_CHANNEL;
    uint16_t reliable = 0;    // the reliable sequence number it names
    uint16_t unreliable = 0;  // its unreliable number, or a packet's first fragment's
    uint16_t carried = 0;     // the data length it says it carries
    size_t carriedBytes = 0;  // the data bytes that follow it
};

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

void Append(std::vector<uint8_t>& out, const Command& c) {
    out.push_back(c.number);
    out.push_back(c.channel);
    Put16(out, c.reliable);
    switch (c.number) {
        case ENET_PROTOCOL_COMMAND_SEND_RELIABLE: Put16(out, c.carried); break;
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
        case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
            Put16(out, c.unreliable);
            Put16(out, c.carried);
            break;
        case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
            Put16(out, c.unreliable);
            Put16(out, c.carried);
            Put32(out, 2);  // fragment count
            Put32(out, 0);  // fragment number
            Put32(out, 2);  // total length
            Put32(out, 0);  // fragment offset
            break;
        default: break;
    }
    out.insert(out.end(), c.carriedBytes, 0x5A);
}

// A datagram of one connection (peer 0, session 0, no sent time) with these commands.
std::vector<uint8_t> Datagram(const std::vector<Command>& commands) {
    std::vector<uint8_t> out = {0, 0};
    for (const Command& c : commands) Append(out, c);
    return out;
}

// A session's transport with one made connection, its guard fed by hand.
struct Guarded {
    std::atomic<uint64_t> now{1000};
    std::unique_ptr<LanSession::State> state = std::make_unique<LanSession::State>();
    ENetPeer* peer = nullptr;
    ENetAddress from{};

    Guarded() {
        EXPECT_TRUE(lan::EnsureEnet());
        state->settings.clock = [this] { return now.load(); };
        ENetAddress local{};
        enet_address_set_host_ip(&local, "127.0.0.1");
        state->host = enet_host_create(&local, 4, 2, 0, 0);
        EXPECT_NE(state->host, nullptr);
        state->isHost = true;
        enet_address_set_host_ip(&from, "127.0.0.1");
        from.port = 9;
        peer = enet_host_connect(state->host, &from, 2, 0);
        peer->state = ENET_PEER_STATE_CONNECTED;
        peer->outgoingPeerID = 0;
        peer->incomingSessionID = 0;
    }
    ~Guarded() {
        if (state->host) enet_host_destroy(state->host);
        state->host = nullptr;
    }
    // Whether the guard lets ENet read the first `size` bytes of the datagram where they
    // lie, as ENet reads them from its receive buffer: what is past them is there to read.
    bool HearsWithin(const std::vector<uint8_t>& datagram, size_t size) {
        return state->Hears(from, datagram.data(), size);
    }
    // Whether the guard lets ENet read the datagram: `size` of its bytes (all of them when
    // 0), given in a block of exactly that size so that the sanitizers see a read past it.
    bool Hears(const std::vector<uint8_t>& datagram, size_t size = 0) {
        if (size == 0) size = datagram.size();
        std::unique_ptr<uint8_t[]> exact(new uint8_t[size]);
        std::copy(datagram.begin(), datagram.begin() + ptrdiff_t(size), exact.get());
        return state->Hears(from, exact.get(), size);
    }
    // What the guard counts as kept for the connection.
    size_t Parked() { return state->parked.empty() ? 0 : state->ParkedFor(peer).total; }
    // ENet handed on up to `number` on the channel.
    void HandedOn(uint8_t channel, uint16_t number) { peer->channels[channel].incomingReliableSequenceNumber = number; }
    uint16_t Channel(uint8_t channel) const { return peer->channels[channel].incomingReliableSequenceNumber; }
    bool Dropping() { return !state->guardDrops.empty(); }
};

Command Unreliable(uint16_t reliable, uint16_t unreliable = 1) {
    Command c;
    c.reliable = reliable;
    c.unreliable = unreliable;
    return c;
}
Command Reliable(uint16_t reliable, uint8_t channel = lan::RELIABLE_CHANNEL) {
    Command c;
    c.number = ENET_PROTOCOL_COMMAND_SEND_RELIABLE;
    c.channel = channel;
    c.reliable = reliable;
    return c;
}
Command UnreliableFragment(uint16_t reliable, uint16_t start) {
    Command c;
    c.number = ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT;
    c.reliable = reliable;
    c.unreliable = start;
    c.carried = 1;
    c.carriedBytes = 1;
    return c;
}

TEST(LanGuard, ReadsNoCommandPastTheDatagramsEnd) {
    // What lies past the received bytes: commands that would be counted as kept, were they
    // read (each waits for a reliable number far ahead).
    std::vector<uint8_t> past;
    for (uint16_t i = 0; i < 8; ++i) Append(past, Unreliable(100, i));
    struct Case {
        const char* what;
        std::vector<uint8_t> datagram;
        size_t size;  // of the datagram, the rest lying past its end
    };
    auto truncated = [&](const Command& c, size_t keep) {
        std::vector<uint8_t> d = Datagram({c});
        size_t size = keep;
        d.resize(size);
        d.insert(d.end(), past.begin(), past.end());
        return Case{"", d, size};
    };
    std::vector<Case> cases;
    const uint8_t kinds[] = {ENET_PROTOCOL_COMMAND_SEND_RELIABLE, ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE,
                             ENET_PROTOCOL_COMMAND_SEND_FRAGMENT, ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED,
                             ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT};
    for (uint8_t kind : kinds) {
        Command c = Unreliable(100);
        c.number = kind;
        const size_t whole = Datagram({c}).size();
        // Cut anywhere inside the command itself: its fixed part runs past the end.
        for (size_t keep = 3; keep < whole; ++keep) {
            cases.push_back(truncated(c, keep));
            cases.back().what = "a command cut short";
        }
        // Whole, but naming more data than follows: it carries the commands past the end,
        // and what its length points to lies past them.
        for (uint16_t carried : {uint16_t(1), uint16_t(8), uint16_t(past.size()), uint16_t(0xFFFF)}) {
            c.carried = carried;
            cases.push_back(truncated(c, whole));
            cases.back().what = "a command naming more data than the datagram holds";
        }
    }
    // A carried length that ends exactly on a command past the end.
    Command reaching = Reliable(1, lan::UNRELIABLE_CHANNEL);
    reaching.carried = 8;
    std::vector<uint8_t> d = Datagram({reaching});
    const size_t size = d.size() + 4;
    d.insert(d.end(), 4, 0);
    d.insert(d.end(), past.begin(), past.end());
    cases.push_back(Case{"data running up to a command past the end", d, size});
    for (const Case& c : cases) {
        Guarded within;
        EXPECT_TRUE(within.HearsWithin(c.datagram, c.size)) << c.what << " (" << c.size << " bytes)";
        EXPECT_EQ(within.Parked(), 0u) << c.what << " (" << c.size << " bytes): counted from past the end";
        Guarded exact;
        EXPECT_TRUE(exact.Hears(c.datagram, c.size)) << c.what << " (" << c.size << " bytes)";
        EXPECT_EQ(exact.Parked(), 0u) << c.what << " (" << c.size << " bytes)";
        EXPECT_FALSE(exact.Dropping()) << c.what;
    }
}

TEST(LanGuard, ConnectionsParkUpToTheirBoundAndNoFurther) {
    Guarded guarded;
    // Unreliable commands naming the next reliable number, which never comes.
    std::vector<Command> datagram;
    for (uint16_t i = 1; i <= 100; ++i) datagram.push_back(Unreliable(1, i));
    uint16_t unreliable = 1;
    size_t heard = 0;
    while (guarded.Parked() + 100 <= LAN_PEER_PARKED_MAX) {
        for (Command& c : datagram) c.unreliable = unreliable++;
        ASSERT_TRUE(guarded.Hears(Datagram(datagram))) << guarded.Parked();
        ++heard;
    }
    const size_t left = LAN_PEER_PARKED_MAX - guarded.Parked();
    std::vector<Command> last(left, Unreliable(1));
    for (Command& c : last) c.unreliable = unreliable++;
    EXPECT_TRUE(guarded.Hears(Datagram(last)));
    EXPECT_EQ(guarded.Parked(), LAN_PEER_PARKED_MAX);
    EXPECT_FALSE(guarded.Dropping());
    EXPECT_FALSE(guarded.Hears(Datagram({Unreliable(1, unreliable)}))) << "one past the bound";
    EXPECT_TRUE(guarded.Dropping());
}

TEST(LanGuard, WhatWaitsIsLetGoWhenTheChannelReachesTheNumberItWaitsForAndNotBefore) {
    struct Case {
        const char* what;
        Command command;
        uint16_t waitsFor;  // the channel's number at which it is let go
    };
    const Case cases[] = {
        {"a reliable command", Reliable(5), 5},
        {"an unreliable command", Unreliable(5), 5},
        // Its packet unfinished, ENet keeps it until the channel has passed its number.
        {"an unreliable fragment", UnreliableFragment(5, 1), 6},
        {"an unreliable fragment naming the channel's number", UnreliableFragment(0, 1), 1},
    };
    for (const Case& c : cases) {
        Guarded guarded;
        const uint8_t channel = c.command.channel;
        ASSERT_TRUE(guarded.Hears(Datagram({c.command}))) << c.what;
        ASSERT_EQ(guarded.Parked(), 1u) << c.what;
        for (uint16_t number = 1; number < c.waitsFor; ++number) {
            guarded.HandedOn(channel, number);
            EXPECT_EQ(guarded.Parked(), 1u) << c.what << ": still waiting at " << number;
        }
        guarded.HandedOn(channel, c.waitsFor);
        EXPECT_EQ(guarded.Parked(), 0u) << c.what << ": let go at " << c.waitsFor;
    }
    // Moved on by one at a time or several at once, over the numbers' wrap.
    for (uint16_t step : {uint16_t(1), uint16_t(3)}) {
        Guarded guarded;
        guarded.HandedOn(lan::UNRELIABLE_CHANNEL, 0xFFF0);
        std::vector<uint16_t> waiting;  // the numbers the parked commands wait for
        for (int round = 0; round < 12; ++round) {
            const uint16_t at = guarded.Channel(lan::UNRELIABLE_CHANNEL);
            std::vector<Command> datagram;
            for (uint16_t ahead : {1, 2, 5}) {
                datagram.push_back(Unreliable(uint16_t(at + ahead), uint16_t(round * 8 + ahead)));
                waiting.push_back(uint16_t(at + ahead));
            }
            ASSERT_TRUE(guarded.Hears(Datagram(datagram)));
            ASSERT_EQ(guarded.Parked(), waiting.size());
            guarded.HandedOn(lan::UNRELIABLE_CHANNEL, uint16_t(at + step));
            waiting.erase(
                std::remove_if(waiting.begin(), waiting.end(), [&](uint16_t n) { return uint16_t(n - at - 1) < step; }),
                waiting.end());
            EXPECT_EQ(guarded.Parked(), waiting.size()) << "moved on by " << step << " from " << at;
        }
    }
}

TEST(LanGuard, UnreliableFragmentsAreHeldToHowFarAheadACommandMayPoint) {
    Guarded guarded;
    EXPECT_TRUE(guarded.Hears(Datagram({UnreliableFragment(LAN_PEER_AHEAD_MAX, 1)})));
    EXPECT_FALSE(guarded.Dropping());
    EXPECT_FALSE(guarded.Hears(Datagram({UnreliableFragment(LAN_PEER_AHEAD_MAX + 1, 2)})));
    EXPECT_TRUE(guarded.Dropping());
    // The attack as it comes: an in-order reliable command (the channel moves on by one) and
    // one-byte fragments naming 20,000 ahead.
    Guarded far;
    std::vector<Command> datagram = {Reliable(1, lan::UNRELIABLE_CHANNEL)};
    for (uint16_t i = 0; i < 170; ++i) datagram.push_back(UnreliableFragment(20000, uint16_t(i + 1)));
    EXPECT_FALSE(far.Hears(Datagram(datagram)));
    EXPECT_TRUE(far.Dropping());
}

TEST(LanGuard, ACommandPuttingItselfBeforeParkedOnesIsChargedTheWalkAndInOrderOnesAreNot) {
    Guarded guarded;
    // Parked behind a reliable number withheld, each datagram in the order sent.
    uint16_t unreliable = 1;
    for (int d = 0; d < 80; ++d) {
        std::vector<Command> datagram;
        for (int i = 0; i < 100; ++i) datagram.push_back(Unreliable(1, unreliable++));
        ASSERT_TRUE(guarded.Hears(Datagram(datagram)));
    }
    ASSERT_EQ(guarded.Parked(), 8000u);
    EXPECT_EQ(guarded.state->ParkedFor(guarded.peer).walked, 0u) << "in order: no walk";
    // Then commands naming the channel's own number, each handed on at once, each put in
    // order past the 8,000: within a second only as many as the walking allowed.
    std::vector<Command> datagram(174, Unreliable(0));
    uint16_t u = 1;
    int heard = 0;
    while (heard < 100 && guarded.Hears(Datagram(datagram))) {
        for (Command& c : datagram) c.unreliable = u++;
        ++heard;
    }
    const int allowed = int(LAN_PEER_WALKED_PER_SECOND / (174 * 8000));
    std::printf("past 8,000 parked commands, %d datagrams of 174 commands heard before the drop\n", heard);
    EXPECT_EQ(heard, allowed);
    EXPECT_TRUE(guarded.Dropping());
}

TEST(LanGuard, AnHonestConnectionOnALossyLinkInALongMatchIsNeverDropped) {
    // A machine's worst, over and over: while one reliable packet is resent, everything it
    // sends on the channel waits for it, its datagrams now and then overtaken by the next
    // or sent again; then the packet comes and all is handed on.
    Guarded guarded;
    const size_t waitingAtWorst = LAN_PEER_PARKED_MAX - 200;
    uint16_t reliable = 0, unreliable = 0;
    size_t mostParked = 0;
    uint64_t mostWalked = 0;
    for (int round = 0; round < 40; ++round) {
        guarded.now += 500;
        const uint16_t lost = uint16_t(reliable + 1);
        reliable = lost;
        std::vector<std::vector<uint8_t>> sent;
        for (size_t n = 0; n < waitingAtWorst; n += 10) {
            std::vector<Command> frames;
            for (int i = 0; i < 10; ++i) frames.push_back(Unreliable(lost, ++unreliable));
            sent.push_back(Datagram(frames));
        }
        for (size_t i = 0; i < sent.size(); ++i) {
            // Every tenth pair swapped, and every hundredth sent twice.
            const size_t at = i % 10 == 8 && i + 1 < sent.size() ? i + 1 : i % 10 == 9 ? i - 1 : i;
            ASSERT_TRUE(guarded.Hears(sent[at])) << "round " << round << ", datagram " << i;
            if (i % 100 == 50) ASSERT_TRUE(guarded.Hears(sent[at])) << "round " << round;
            mostParked = std::max(mostParked, guarded.Parked());
            mostWalked = std::max<uint64_t>(mostWalked, guarded.state->ParkedFor(guarded.peer).walked);
        }
        // The reliable packet, a fragmented one, and the channel moves on.
        Command fragment;
        fragment.number = ENET_PROTOCOL_COMMAND_SEND_FRAGMENT;
        fragment.reliable = lost;
        fragment.unreliable = lost;
        ASSERT_TRUE(guarded.Hears(Datagram({fragment}))) << "round " << round;
        guarded.HandedOn(lan::UNRELIABLE_CHANNEL, lost);
        unreliable = 0;
        EXPECT_EQ(guarded.Parked(), 0u) << "round " << round;
    }
    std::printf("an honest connection on a lossy link: at most %zu commands parked, %llu walked past in a second\n",
                mostParked, static_cast<unsigned long long>(mostWalked));
    EXPECT_FALSE(guarded.Dropping());
}

TEST(LanGuard, ADropFoundForAConnectionWhoseSlotWentToAnotherInTheSameCallLeavesTheNewOneAlone) {
    for (bool slotRetaken : {false, true}) {
        Guarded guarded;
        ASSERT_FALSE(guarded.Hears(Datagram({UnreliableFragment(LAN_PEER_AHEAD_MAX + 1, 1)})));
        ASSERT_TRUE(guarded.Dropping());
        // Before the drops are made, the slot went to a new connection (the same peer of
        // ENet's, another connection id), which has done nothing.
        if (slotRetaken) guarded.peer->connectID += 1;
        {
            std::lock_guard<std::mutex> held(guarded.state->lock);
            guarded.state->DropGuarded();
        }
        EXPECT_EQ(guarded.peer->state == ENET_PEER_STATE_CONNECTED, slotRetaken)
            << (slotRetaken ? "the new connection is left alone" : "the connection past its bound is dropped");
    }
}

}  // namespace
