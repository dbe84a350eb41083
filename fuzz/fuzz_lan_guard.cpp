// The guard in front of the LAN transport over arbitrary datagrams, as a hostile program on
// the network reaches it: every datagram a session's ENet host receives is read by the guard
// before ENet reads it, whatever it holds. The input is a run of datagrams, each a byte of
// how far ENet has moved each of the connection's two channels on since the last one (low
// and high four bits), a 16-bit length and the bytes, given to the guard in a block of
// exactly that size, from the address of one made connection. After each, what the guard
// counts must add up and stay within its bound.
#include <arpa/inet.h>
#include <enet/enet.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "platform/lan_session.h"
#include "platform/lan_session_state.h"

namespace {

using platform::LanSession;

void Check(bool ok) {
    if (!ok) std::abort();
}

struct Guarded {
    uint64_t now = 1000;
    LanSession::State state;
    ENetPeer* peer = nullptr;
    ENetAddress from{};

    Guarded() {
        Check(platform::lan::EnsureEnet());
        state.settings.clock = [this] { return now; };
        ENetAddress local{};
        enet_address_set_host_ip(&local, "127.0.0.1");
        state.host = enet_host_create(&local, 4, 2, 0, 0);
        Check(state.host != nullptr);
        state.isHost = true;
        enet_address_set_host_ip(&from, "127.0.0.1");
        from.port = 9;
        Connect();
    }
    void Connect() {
        peer = enet_host_connect(state.host, &from, 2, 0);
        Check(peer != nullptr);
        peer->state = ENET_PEER_STATE_CONNECTED;
        peer->outgoingPeerID = 0;
        peer->incomingSessionID = 0;
    }
    // A connection the guard dropped is made again, as a machine would ask again.
    void Renew() {
        for (const auto& drop : state.guardDrops) {
            state.ForgetParked(drop.peer);
            enet_peer_reset(drop.peer);
        }
        state.guardDrops.clear();
        state.pendingSince.clear();
        if (peer->state != ENET_PEER_STATE_CONNECTED) Connect();
    }
    // What the guard keeps for the connection adds up and stays within its bound.
    void Verify() {
        if (state.parked.size() <= peer->incomingPeerID) return;
        const platform::lan::Parked& mine = state.parked[peer->incomingPeerID];
        size_t total = 0;
        for (const auto& channel : mine.waiting) {
            size_t lists[2] = {0, 0}, unsequenced = 0;
            for (const auto& [number, kept] : channel.commands) {
                lists[platform::lan::RELIABLE_LIST] += kept[platform::lan::RELIABLE_LIST];
                lists[platform::lan::OTHER_LIST] += kept[platform::lan::OTHER_LIST] + kept[platform::lan::UNSEQUENCED] +
                                                    kept[platform::lan::UNRELIABLE_FRAGMENTS];
                unsequenced += kept[platform::lan::UNSEQUENCED];
            }
            Check(lists[0] == channel.lists[0].count && lists[1] == channel.lists[1].count);
            Check(unsequenced == channel.unsequenced);
            total += lists[0] + lists[1];
        }
        Check(total == mine.total && total <= platform::LAN_PEER_PARKED_MAX);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Guarded guarded;
    for (size_t at = 0; size - at >= 3;) {
        const uint8_t moves = data[at];
        const size_t length = std::min<size_t>(size_t(data[at + 1]) | size_t(data[at + 2]) << 8, size - at - 3);
        at += 3;
        guarded.peer->channels[0].incomingReliableSequenceNumber += moves & 0x0F;
        guarded.peer->channels[1].incomingReliableSequenceNumber += moves >> 4;
        std::unique_ptr<uint8_t[]> exact(new uint8_t[length ? length : 1]);
        if (length) std::memcpy(exact.get(), data + at, length);
        at += length;
        guarded.state.Hears(guarded.from, exact.get(), length);
        guarded.Verify();
        guarded.now += 7;
        guarded.Renew();
    }
    return 0;
}
