// The host's side of admission: which connection is heard, what it may ask for, how much it
// may send in a second, and when one that never plays or goes quiet is dropped.
#include <algorithm>
#include <cstring>

#include "platform/lan_session_state.h"
#include "platform/lan_wire.h"

namespace platform {

using namespace lan;

namespace {
// The queue share of what a connection's players send: the connection's, whichever player
// it has now.
uint32_t ShareOf(const ENetPeer* peer) { return 0x80000000u | uint32_t(peer->incomingPeerID); }
}  // namespace

bool lan::Connection::Take(uint64_t now, size_t size, bool reliable) {
    if (now - second >= 1000) {
        second = now;
        frames = guaranteed = 0;
        bytes = 0;
    }
    if (frames >= LAN_PEER_FRAMES_PER_SECOND * scale || bytes + size > size_t(LAN_PEER_BYTES_PER_SECOND) * scale ||
        (reliable && guaranteed >= LAN_PEER_GUARANTEED_PER_SECOND * scale))
        return false;
    ++frames;
    guaranteed += reliable;
    bytes += size;
    return true;
}

bool lan::Allowance::Take(uint64_t now) {
    if (!started) {
        started = true;
        left = most;
        at = now;
    }
    if (uint64_t gained = (now - at) * perSecond / 1000; gained > 0) {
        left = std::min<uint64_t>(most, left + gained);
        at = left == most ? now : at + gained * 1000 / perSecond;
    }
    if (left == 0) return false;
    --left;
    return true;
}

void LanSession::State::OnHostFrame(ENetPeer* peer, const uint8_t* data, size_t size, bool reliable) {
    auto connection = connections.find(peer);
    if (connection == connections.end()) return;
    // Beyond its budget a connection is not heard: a flood delays nobody else.
    if (size == 0 || !connection->second.Take(Now(), size, reliable)) return;
    switch (data[0]) {
        case FRAME_HELLO: {
            // Answered once: every answer is guaranteed and waits for the peer's
            // acknowledgement.
            if (connection->second.greeted) return;
            connection->second.greeted = true;
            std::vector<uint8_t> reply;
            if (size != 17 || std::memcmp(data + 1, session.instance.bytes, 16) != 0) {
                reply = {FRAME_REFUSE};
                Put32(reply, uint32_t(DPERR_NOSESSIONS));
            } else if (players.size() >= session.maxPlayers) {
                reply = {FRAME_REFUSE};
                Put32(reply, uint32_t(DPERR_CANTCREATEPLAYER));
            } else {
                connection->second.admitted = true;
                reply = {FRAME_WELCOME};
                Put32(reply, uint32_t(players.size()));
                for (auto& [id, player] : players) {
                    Put32(reply, id);
                    Put32(reply, player.flags);
                    reply.push_back(player.local);
                    PutName(reply, player.name);
                }
            }
            SendFrame(peer, std::move(reply), true);
            return;
        }
        case FRAME_CREATE_REQUEST: {
            if (!connection->second.admitted || size < 10) return;
            std::string name;
            size_t at = 9;
            if (!GetName(data, size, at, name)) return;
            Player player;
            player.flags = Get32(data + 5);
            player.name = name;
            player.owner = peer;
            std::vector<uint8_t> reply{FRAME_CREATE_REPLY};
            Put32(reply, Get32(data + 1));
            // Each machine plays one player: a second one would take another's seat. Nor may it
            // make one again at once, nor a connection made again in its slot: every machine
            // hears of each creation and destruction.
            Connection& made = connection->second;
            uint64_t now = Now();
            SlotCreation none;
            SlotCreation& slot = peer->incomingPeerID < creations.size() ? creations[peer->incomingPeerID] : none;
            // What needs an answer is answered once: a connection that has its player is
            // answered no more, nor one refused within the second (each answer is guaranteed
            // and waits for the peer's acknowledgement).
            if (made.hasPlayer || (made.refusedAt != 0 && now - made.refusedAt < LAN_PEER_CREATE_INTERVAL_MS)) return;
            if (players.size() >= session.maxPlayers || (slot.created && now - slot.at < LAN_PEER_CREATE_INTERVAL_MS)) {
                made.refusedAt = std::max<uint64_t>(now, 1);
                Put32(reply, 0);
                SendFrame(peer, std::move(reply), true);
                return;
            }
            player.id = nextId++;
            Put32(reply, player.id);
            SendFrame(peer, std::move(reply), true);
            made.hasPlayer = slot.created = true;
            made.created = slot.at = now;
            made.answered = 0;
            made.joined = false;
            AddPlayer(player, true);
            SendToClients(PlayerFrame(FRAME_PLAYER_ADDED, player), true, peer);
            return;
        }
        case FRAME_DESTROY_REQUEST: {
            if (size != 5) return;
            uint32_t id = Get32(data + 1);
            auto it = players.find(id);
            if (it == players.end() || it->second.owner != peer) return;
            connection->second.hasPlayer = false;
            connection->second.since = Now();
            RemovePlayer(id);
            SendToClients(PlayerFrame(FRAME_PLAYER_REMOVED, RemovedPlayer(id)), true, peer);
            return;
        }
        case FRAME_DATA: {
            if (size < DATA_HEADER || size - DATA_HEADER > LAN_MESSAGE_MAX) return;
            uint32_t from = Get32(data + 1), to = Get32(data + 5);
            // The sender is whoever owns the connection: a player of another machine is
            // never believed.
            auto sender = players.find(from);
            if (sender == players.end() || sender->second.owner != peer) return;
            const uint8_t* payload = data + DATA_HEADER;
            size_t length = size - DATA_HEADER;
            if (accepts && !accepts(payload, length)) return;
            connection->second.joined |= reliable;
            if (to == 0) {
                DeliverLocal(from, 0, payload, length, reliable, ShareOf(peer));
                SendToClients(DataFrame(from, 0, payload, length), reliable, peer);
                return;
            }
            auto target = players.find(to);
            if (target == players.end() || target->second.owner == peer) return;
            if (target->second.local)
                DeliverLocal(from, to, payload, length, reliable, ShareOf(peer));
            else
                SendFrame(target->second.owner, DataFrame(from, to, payload, length), reliable);
            return;
        }
        default: return;  // nothing else is a client's to send
    }
}

void LanSession::State::Drop(ENetPeer* peer) {
    OnDisconnect(peer);
    enet_peer_disconnect_now(peer, 0);
}

void LanSession::State::CheckConnections() {
    uint64_t now = Now();
    // A session a join asks whose connection went without a word (refused or reset before
    // it was made) is asked no more.
    for (auto it = asking.begin(); it != asking.end();) {
        if (it->first->state != ENET_PEER_STATE_DISCONNECTED) {
            ++it;
            continue;
        }
        it = asking.erase(it);
        changed.notify_all();
    }
    for (size_t i = 0; i < host->peerCount; ++i) {
        ENetPeer* peer = &host->peers[i];
        bool pending =
            isHost && peer->state >= ENET_PEER_STATE_ACKNOWLEDGING_CONNECT && peer->state < ENET_PEER_STATE_CONNECTED;
        if (!pending) {
            pendingSince.erase(peer);
        } else if (!pendingSince.count(peer)) {
            pendingSince[peer] = now;
        } else if (now - pendingSince[peer] >= LAN_PENDING_CONNECTION_MS) {
            // A handshake never completed: its place is free again.
            ForgetHandshake(peer);
        }
        if (peer->state != ENET_PEER_STATE_CONNECTED) continue;
        if (i < outgoing.size() &&
            (outgoing[i].bytes > LAN_PEER_OUTGOING_LIMIT || outgoing[i].packets > LAN_PEER_OUTGOING_PACKETS_LIMIT)) {
            Drop(peer);
            continue;
        }
        Heard& last = heard[peer];
        if (!last.known || last.lastReceive != peer->lastReceiveTime) {
            last.known = true;
            last.lastReceive = peer->lastReceiveTime;
            last.at = now;
        }
        if (now - last.at >= settings.peerTimeoutMs) {
            Drop(peer);
            continue;
        }
        if (!isHost) continue;
        auto connection = connections.find(peer);
        if (connection == connections.end()) continue;
        const Connection& held = connection->second;
        if (!held.hasPlayer && now - held.since >= settings.admitMs) {
            Drop(peer);
        } else if (held.hasPlayer && !held.joined &&
                   now - (held.answered ? held.answered : held.created) >= LAN_PLAYER_JOIN_MS) {
            // A player that never joined the match gives its seat back, and its machine does
            // not take it again at once.
            Refuse(peer->address.host, now);
            Drop(peer);
        }
    }
    if (isHost) MakeRoom(now);
}

void LanSession::State::MakeRoom(uint64_t now) {
    const size_t keep = HOST_SLOTS - 1;
    for (;;) {
        ENetPeer* leaving = nullptr;
        uint64_t leavingSince = 0;
        for (size_t i = 0; i < host->peerCount; ++i) {
            ENetPeer* peer = &host->peers[i];
            auto it = connections.find(peer);
            if (peer->state != ENET_PEER_STATE_CONNECTED || it == connections.end() || it->second.hasPlayer) continue;
            const uint64_t since = it->second.since;
            if (now - since < LAN_JOIN_GRACE_MS) continue;
            if (!leaving || since < leavingSince) {
                leaving = peer;
                leavingSince = since;
            }
        }
        if (SlotsHeld(host) <= keep || !leaving) return;
        Drop(leaving);
    }
}

}  // namespace platform
