// The guard in front of the transport: every datagram a session's ENet host receives is
// read here before ENet reads it, to bound what one connection may make ENet keep for it
// (commands waiting for a reliable one, which no byte bound sees when they are empty) and
// walk past for it, and which connection requests a host hears. The datagram comes from
// anybody: it is read in ENet's order and never past its end nor past the command where
// ENet stops reading it. Of what comes before, the guard counts every command ENet may keep,
// also one ENet then refuses (a copy, one its connection's state does not take, data past
// its packet bound): it may count more than ENet keeps, never less.
#include <arpa/inet.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "platform/lan_session_state.h"
#include "platform/system.h"

namespace platform {

using namespace lan;

namespace {

// The session whose service thread is in `enet_host_service` (its transport held).
thread_local LanSession::State* guarded = nullptr;

uint16_t Net16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Parked commands past which a dropped connection's memory is handed back to the system.
constexpr size_t TRIM_AFTER_PARKED = 1024;
// Addresses a host remembers refusing (each for LAN_REFUSED_ADDRESS_MS).
constexpr size_t REFUSED_ADDRESSES_MAX = 4096;

}  // namespace

int LanSession::State::Intercept(ENetHost* host, ENetEvent*) {
    State* s = guarded;
    if (!s || s->host != host) return 0;
    if (s->settings.reading) s->settings.reading(ntohl(host->receivedAddress.host), host->receivedAddress.port);
    return s->Hears(host->receivedAddress, static_cast<const uint8_t*>(host->receivedData), host->receivedDataLength)
               ? 0
               : 1;
}

int LanSession::State::ServiceGuarded(ENetEvent& event) {
    guarded = this;
    int got = enet_host_service(host, &event, 0);
    guarded = nullptr;
    return got;
}

bool LanSession::State::Hears(const ENetAddress& from, const uint8_t* data, size_t size) {
    // ENet drops what it cannot read itself.
    if (size < 2) return true;
    const uint16_t word = Net16(data);
    const uint16_t flags = word & ENET_PROTOCOL_HEADER_FLAG_MASK;
    const uint8_t session = uint8_t((word & ENET_PROTOCOL_HEADER_SESSION_MASK) >> ENET_PROTOCOL_HEADER_SESSION_SHIFT);
    const uint16_t peerID = word & ~uint16_t(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    const size_t header = flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME ? sizeof(ENetProtocolHeader) : 2;
    // Compressed: no session compresses, and ENet without a compressor drops it.
    if (size < header || (flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED)) return true;
    if (peerID == ENET_PROTOCOL_MAXIMUM_PEER_ID) return HearsRequest(from, data + header, size - header);
    if (peerID >= host->peerCount) return true;
    ENetPeer* peer = &host->peers[peerID];
    if (peer->state == ENET_PEER_STATE_DISCONNECTED || peer->state == ENET_PEER_STATE_ZOMBIE ||
        ((from.host != peer->address.host || from.port != peer->address.port) &&
         peer->address.host != ENET_HOST_BROADCAST) ||
        (peer->outgoingPeerID < ENET_PROTOCOL_MAXIMUM_PEER_ID && session != peer->incomingSessionID))
        return true;  // ENet drops it as not this connection's
    // A handshake under way is completed by its machine's acknowledgement, into a free slot
    // only: until one is free nothing it sends is heard (ENet sends its answer again until it
    // is acknowledged, and that acknowledgement completes it).
    if (isHost && Handshaking(peer) && SlotsHeld(host) >= HOST_SLOTS) return false;
    return HearsCommands(peer, data + header, size - header);
}

lan::Parked& LanSession::State::ParkedFor(ENetPeer* peer) {
    if (parked.size() < host->peerCount) parked.resize(host->peerCount);
    Parked& mine = parked[peer->incomingPeerID];
    if (!mine.known || mine.connectID != peer->connectID || mine.channels != peer->channels) {
        mine = Parked();
        mine.known = true;
        mine.connectID = peer->connectID;
        mine.channels = peer->channels;
        for (size_t c = 0; c < std::size(mine.waiting) && c < peer->channelCount; ++c)
            mine.waiting[c].handedOn = peer->channels[c].incomingReliableSequenceNumber;
    }
    // What ENet handed on since: every command waiting for a reliable sequence number up to
    // the channel's last one is gone from it.
    for (size_t c = 0; c < std::size(mine.waiting) && c < peer->channelCount; ++c) {
        Parked::Channel& channel = mine.waiting[c];
        const uint16_t now = peer->channels[c].incomingReliableSequenceNumber;
        auto release = [&](uint16_t first, uint16_t last) {
            auto from = channel.commands.lower_bound(first), to = channel.commands.upper_bound(last);
            for (auto it = from; it != to; ++it) {
                const std::array<uint32_t, 4>& kept = it->second;
                const size_t others = kept[OTHER_LIST] + kept[UNSEQUENCED] + kept[UNRELIABLE_FRAGMENTS];
                mine.total -= kept[RELIABLE_LIST] + others;
                channel.lists[RELIABLE_LIST].count -= kept[RELIABLE_LIST];
                channel.lists[OTHER_LIST].count -= others;
                channel.unsequenced -= kept[UNSEQUENCED];
            }
            channel.commands.erase(from, to);
        };
        if (now == channel.handedOn) continue;
        const uint16_t first = uint16_t(channel.handedOn + 1);
        if (first <= now) {
            release(first, now);
        } else {
            release(first, 0xFFFF);
            release(0, now);
        }
        channel.handedOn = now;
    }
    return mine;
}

void LanSession::State::ForgetParked(ENetPeer* peer) {
    if (peer->incomingPeerID < parked.size()) parked[peer->incomingPeerID] = Parked();
}

bool LanSession::State::Walks(lan::Parked& mine, size_t walked) {
    if (walked == 0) return true;
    const uint64_t second = Now() / 1000;
    if (second != mine.walkedSecond) {
        mine.walkedSecond = second;
        mine.walked = 0;
    }
    mine.walked += walked;
    return mine.walked <= LAN_PEER_WALKED_PER_SECOND;
}

bool LanSession::State::HearsCommands(ENetPeer* peer, const uint8_t* data, size_t size) {
    Parked& mine = ParkedFor(peer);
    if (mine.dropping) return false;
    auto refuse = [&] {
        mine.dropping = true;
        guardDrops.push_back(GuardDrop{peer, peer->connectID});
        return false;
    };
    for (size_t at = 0; size - at >= sizeof(ENetProtocolCommandHeader);) {
        const uint8_t* command = data + at;
        const uint8_t number = command[0] & ENET_PROTOCOL_COMMAND_MASK;
        const size_t length = number < ENET_PROTOCOL_COMMAND_COUNT ? enet_protocol_command_size(command[0]) : 0;
        // ENet reads no further than a command it does not know or that runs past the end.
        if (length == 0 || length > size - at) break;
        size_t carried = 0;
        uint16_t sequence = Net16(command + offsetof(ENetProtocolCommandHeader, reliableSequenceNumber));
        uint16_t unreliable = 0;
        switch (number) {
            case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
                carried = Net16(command + offsetof(ENetProtocolSendReliable, dataLength));
                break;
            case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
                carried = Net16(command + offsetof(ENetProtocolSendUnreliable, dataLength));
                unreliable = Net16(command + offsetof(ENetProtocolSendUnreliable, unreliableSequenceNumber));
                break;
            case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
                carried = Net16(command + offsetof(ENetProtocolSendFragment, dataLength));
                // The packet waits as one command under its first fragment's number.
                sequence = Net16(command + offsetof(ENetProtocolSendFragment, startSequenceNumber));
                break;
            case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
                carried = Net16(command + offsetof(ENetProtocolSendUnsequenced, dataLength));
                break;
            case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
                carried = Net16(command + offsetof(ENetProtocolSendFragment, dataLength));
                // Its packet's unreliable number, under the reliable number it names.
                unreliable = Net16(command + offsetof(ENetProtocolSendFragment, startSequenceNumber));
                break;
            default: break;
        }
        // ENet stops at the data a command says it carries when the datagram ends before it.
        if (carried > size - at - length) break;
        at += length + carried;
        const uint8_t channel = command[offsetof(ENetProtocolCommandHeader, channelID)];
        if (number < ENET_PROTOCOL_COMMAND_SEND_RELIABLE || number == ENET_PROTOCOL_COMMAND_BANDWIDTH_LIMIT ||
            number == ENET_PROTOCOL_COMMAND_THROTTLE_CONFIGURE || channel >= peer->channelCount ||
            channel >= std::size(mine.waiting))
            continue;
        Parked::Channel& waiting = mine.waiting[channel];
        const bool reliableList =
            number == ENET_PROTOCOL_COMMAND_SEND_RELIABLE || number == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT;
        const bool unsequenced = number == ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED;
        Parked::List& list = waiting.lists[reliableList ? RELIABLE_LIST : OTHER_LIST];
        const uint16_t handedOn = peer->channels[channel].incomingReliableSequenceNumber;
        const uint16_t ahead = uint16_t(sequence - handedOn);
        // ENet takes no sequenced command behind the channel (nor, when counting from its
        // window, far ahead of it): one past a reliable window ahead asks for more than a
        // machine has in flight.
        if (!unsequenced && ahead >= 0x8000) continue;
        if (!unsequenced && ahead > LAN_PEER_AHEAD_MAX) return refuse();
        // ENet puts a sequenced command in its list's order by walking back from the end
        // past those after it (at most one a reliable number in the reliable list, one an
        // unreliable number under one reliable number in the other), and hands on from the
        // head past the unfinished fragments kept there.
        const uint16_t topAhead = uint16_t(list.top - handedOn);
        const bool inOrder = list.count == 0 || ahead > topAhead ||
                             (ahead == topAhead && (reliableList || unreliable >= list.topUnreliable));
        size_t walked = 0;
        if (!unsequenced && !inOrder) {
            if (reliableList)
                walked = std::min<size_t>(list.count, uint16_t(topAhead - ahead));
            else if (ahead == topAhead)
                walked = std::min<size_t>(list.count, uint16_t(list.topUnreliable - unreliable));
            else
                walked = list.count;
        }
        if (!reliableList) {
            // The unfinished fragments naming the channel's own number wait for the next.
            auto here = waiting.commands.find(uint16_t(handedOn + 1));
            if (here != waiting.commands.end()) walked += here->second[UNRELIABLE_FRAGMENTS];
            if (!unsequenced) walked += waiting.unsequenced;
        }
        if (!Walks(mine, walked)) return refuse();
        // What ENet keeps, and the number it waits for: a reliable command or a packet's
        // first fragment until the channel reaches it (the next one is handed on at once),
        // an unreliable command until the channel reaches its number, an unreliable
        // fragment until the channel has passed its number (its packet unfinished), an
        // unsequenced one behind everything the list keeps.
        uint16_t waitsFor = sequence;
        switch (number) {
            case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
                if (ahead <= 1) continue;
                break;
            case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
            case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
                if (ahead == 0) continue;
                break;
            case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT: waitsFor = uint16_t(sequence + 1); break;
            default:  // unsequenced
                waitsFor = uint16_t((list.count ? list.top : handedOn) + 1);
                break;
        }
        if (mine.total >= LAN_PEER_PARKED_MAX) return refuse();
        ++mine.total;
        ++waiting.commands[waitsFor][reliableList                                               ? RELIABLE_LIST
                                     : unsequenced                                              ? UNSEQUENCED
                                     : number == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT ? UNRELIABLE_FRAGMENTS
                                                                                                : OTHER_LIST];
        if (unsequenced) {
            if (list.count++ == 0) {
                list.top = handedOn;
                list.topUnreliable = 0;
            }
            ++waiting.unsequenced;
            continue;
        }
        if (list.count++ == 0 || ahead > topAhead) {
            list.top = sequence;
            list.topUnreliable = unreliable;
        } else if (ahead == topAhead) {
            list.topUnreliable = std::max(list.topUnreliable, unreliable);
        }
    }
    return true;
}

bool LanSession::State::HearsRequest(const ENetAddress& from, const uint8_t* data, size_t size) {
    // ENet makes a connection of a datagram without one only when it begins with a request.
    if (!isHost || size < sizeof(ENetProtocolConnect) ||
        (data[0] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT)
        return true;
    const uint64_t now = Now();
    if (auto refused = refusedAddresses.find(from.host); refused != refusedAddresses.end()) {
        if (now < refused->second) return false;
        refusedAddresses.erase(refused);
    }
    uint32_t connectID = 0;
    std::memcpy(&connectID, data + offsetof(ENetProtocolConnect, connectID), sizeof connectID);
    // What the address holds, made and being made; the handshakes under way; and the oldest
    // of them past its grace, of all and of the address.
    size_t made = 0, held = 0, underWay = 0;
    ENetPeer *oldest = nullptr, *oldestHere = nullptr;
    uint64_t oldestSince = 0, oldestHereSince = 0;
    for (size_t i = 0; i < host->peerCount; ++i) {
        ENetPeer* peer = &host->peers[i];
        if (peer->state == ENET_PEER_STATE_DISCONNECTED) continue;
        const bool here = peer->address.host == from.host;
        // The same request again: ENet ignores it (it sends its answer again itself until
        // it is acknowledged), and so does the guard.
        if (here && peer->address.port == from.port && peer->connectID == connectID) return false;
        held += here;
        if (!Handshaking(peer)) {
            made += here;
            continue;
        }
        ++underWay;
        auto it = pendingSince.find(peer);
        if (it == pendingSince.end() || now - it->second < LAN_HANDSHAKE_GRACE_MS) continue;
        if (!oldest || it->second < oldestSince) {
            oldest = peer;
            oldestSince = it->second;
        }
        if (here && (!oldestHere || it->second < oldestHereSince)) {
            oldestHere = peer;
            oldestHereSince = it->second;
        }
    }
    // Only connections made count against the address: a handshake under way there may be
    // anybody's, and gives way to the next request.
    if (made >= LAN_CONNECTIONS_PER_ADDRESS) return false;
    if (held >= LAN_CONNECTIONS_PER_ADDRESS) {
        if (!oldestHere) return false;
        ForgetHandshake(oldestHere);
    } else if (underWay >= LAN_HANDSHAKES_MAX) {
        // Fewer leave a place free: the slots held are never more than HOST_SLOTS (Hears).
        if (!oldest) return false;
        ForgetHandshake(oldest);
    }
    // ENet gives the request the first free place: its handshake starts now.
    for (size_t i = 0; i < host->peerCount; ++i)
        if (host->peers[i].state == ENET_PEER_STATE_DISCONNECTED) {
            pendingSince[&host->peers[i]] = now;
            break;
        }
    return true;
}

void LanSession::State::Refuse(enet_uint32 address, uint64_t now) {
    if (refusedAddresses.size() >= REFUSED_ADDRESSES_MAX) {
        for (auto it = refusedAddresses.begin(); it != refusedAddresses.end();)
            it = now >= it->second ? refusedAddresses.erase(it) : std::next(it);
        if (refusedAddresses.size() >= REFUSED_ADDRESSES_MAX) return;
    }
    refusedAddresses[address] = now + LAN_REFUSED_ADDRESS_MS;
}

void LanSession::State::ForgetHandshake(ENetPeer* peer) {
    pendingSince.erase(peer);
    guardDrops.erase(
        std::remove_if(guardDrops.begin(), guardDrops.end(), [&](const GuardDrop& drop) { return drop.peer == peer; }),
        guardDrops.end());
    ForgetParked(peer);
    enet_peer_reset(peer);
}

bool LanSession::State::DropGuarded() {
    if (guardDrops.empty()) return false;
    size_t most = 0;
    std::vector<GuardDrop> dropping;
    dropping.swap(guardDrops);
    for (const GuardDrop& drop : dropping) {
        ENetPeer* peer = drop.peer;
        // Its slot went to another connection in the same service call (the one it was
        // forgotten for): that one has done nothing.
        if (peer->connectID != drop.connectID) continue;
        if (peer->incomingPeerID < parked.size()) most = std::max(most, parked[peer->incomingPeerID].total);
        ForgetParked(peer);
        if (peer->state == ENET_PEER_STATE_DISCONNECTED) continue;
        // What it did, a machine that receives at its address did: that address is not
        // heard for a while, so the drop does not repeat at once. A handshake under way
        // proves nothing of the address it names.
        if (isHost && !Handshaking(peer)) Refuse(peer->address.host, Now());
        // One the session knows goes as if lost, its players with it (a reset would also
        // take back the report of its loss that ENet may have waiting).
        if (peer->state == ENET_PEER_STATE_CONNECTED || peer == server || connections.count(peer))
            Drop(peer);
        else
            enet_peer_reset(peer);
    }
    return most >= TRIM_AFTER_PARKED;
}

void LanSession::State::TrimAfterDrops() {
    // What ENet kept for them is free again: hand it back rather than keep it for the next.
    if (!trimDue) return;
    const uint64_t now = Now();
    if (trimmed && now - trimmedAt < LAN_TRIM_INTERVAL_MS) return;
    trimDue = false;
    trimmed = true;
    trimmedAt = now;
    if (settings.trimming) settings.trimming();
    ReleaseFreedMemory();
}

}  // namespace platform
