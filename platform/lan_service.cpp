// The connection service: the thread that runs the session's ENet host and queues what
// arrives, the frames this machine sends, its player table and its teardown.
#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "platform/lan_session_state.h"
#include "platform/lan_wire.h"
#include "platform/messages.h"

namespace platform {

using namespace lan;

ENetHost* lan::CreateHost(const ENetAddress* address, size_t connections) {
    ENetHost* host = enet_host_create(address, connections, 2, 0, 0);
    if (host) {
        host->maximumPacketSize = DATA_HEADER + LAN_MESSAGE_MAX;
        host->maximumWaitingData = LAN_PEER_BYTES_PER_SECOND;
        // Room for what a flood sends while the service thread waits for a core, so that an
        // honest machine's datagrams are not lost behind it (the system may give less).
        enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, LAN_SESSION_RECEIVE_BYTES);
    }
    return host;
}

uint64_t LanSession::State::Now() const {
    if (settings.clock) return settings.clock();
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

namespace {
void LetGo(ENetPacket* packet) {
    auto* outgoing = static_cast<Outgoing*>(packet->userData);
    outgoing->bytes -= packet->dataLength;
    --outgoing->packets;
}
}  // namespace

void LanSession::State::SendFrame(ENetPeer* peer, const std::vector<uint8_t>& frame, bool reliable) {
    if (!peer) return;
    ENetPacket* packet = enet_packet_create(frame.data(), frame.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!packet) return;
    if (size_t index = peer->incomingPeerID; index < outgoing.size()) {
        outgoing[index].bytes += packet->dataLength;
        ++outgoing[index].packets;
        packet->userData = &outgoing[index];
        packet->freeCallback = LetGo;
    }
    if (enet_peer_send(peer, reliable ? RELIABLE_CHANNEL : UNRELIABLE_CHANNEL, packet) != 0)
        enet_packet_destroy(packet);
}

void LanSession::State::SendToClients(const std::vector<uint8_t>& frame, bool reliable, ENetPeer* except) {
    for (size_t i = 0; i < host->peerCount; ++i) {
        ENetPeer* peer = &host->peers[i];
        if (peer->state == ENET_PEER_STATE_CONNECTED && peer != except && peer->data) SendFrame(peer, frame, reliable);
    }
}

std::vector<uint8_t> LanSession::State::DataFrame(uint32_t from, uint32_t to, const uint8_t* data, size_t size) {
    std::vector<uint8_t> frame;
    frame.reserve(DATA_HEADER + size);
    frame.push_back(FRAME_DATA);
    Put32(frame, from);
    Put32(frame, to);
    frame.insert(frame.end(), data, data + size);
    return frame;
}

std::vector<uint8_t> LanSession::State::PlayerFrame(uint8_t kind, const Player& player) {
    std::vector<uint8_t> frame{kind};
    Put32(frame, player.id);
    if (kind == FRAME_PLAYER_ADDED) {
        Put32(frame, player.flags);
        frame.push_back(player.local || player.onHost);
        PutName(frame, player.name);
    }
    return frame;
}

void LanSession::State::QueueSystem(uint32_t type, uint32_t id) {
    Message message;
    message.bytes.resize(SYSTEM_MESSAGE_SIZE);
    uint32_t words[4] = {type, DPPLAYERTYPE_PLAYER, id, uint32_t(players.size())};
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b) message.bytes[i * 4 + b] = uint8_t(words[i] >> (8 * b));
    queue.Push(std::move(message));
    changed.notify_all();
}

void LanSession::State::DeliverLocal(uint32_t from, uint32_t to, const uint8_t* data, size_t size, bool guaranteed,
                                     uint32_t share) {
    for (auto& [id, player] : players) {
        if (!player.local || id == from || (to != 0 && id != to)) continue;
        queue.Push(Message{from, id, std::vector<uint8_t>(data, data + size), guaranteed, share ? share : from});
    }
    changed.notify_all();
}

void LanSession::State::AddPlayer(const Player& player, bool announce) {
    players[player.id] = player;
    if (announce) QueueSystem(DPSYS_CREATEPLAYERORGROUP, player.id);
}

void LanSession::State::RemovePlayer(uint32_t id) {
    auto it = players.find(id);
    if (it == players.end()) return;
    bool local = it->second.local;
    players.erase(it);
    queue.DropSender(id);
    if (!local) QueueSystem(DPSYS_DESTROYPLAYERORGROUP, id);
}

void LanSession::State::OnDisconnect(ENetPeer* peer) {
    heard.erase(peer);
    ForgetParked(peer);
    if (!isHost) {
        if (peer != server) return;
        // The host is gone: so is everybody else.
        server = nullptr;
        std::vector<uint32_t> gone;
        for (auto& [id, player] : players)
            if (!player.local) gone.push_back(id);
        for (uint32_t id : gone) RemovePlayer(id);
        inSession = false;
        changed.notify_all();
        return;
    }
    std::vector<uint32_t> gone;
    for (auto& [id, player] : players)
        if (player.owner == peer) gone.push_back(id);
    for (uint32_t id : gone) {
        RemovePlayer(id);
        SendToClients(PlayerFrame(FRAME_PLAYER_REMOVED, RemovedPlayer(id)), true, peer);
    }
    peer->data = nullptr;
    connections.erase(peer);
}

void LanSession::State::Service() {
    bool answering = false;
    while (!stopping) {
        // One event at a time under the lock, and a bounded number of them a turn: the game's
        // calls wait for one event's handling at most.
        bool ended = false;
        for (int events = 0; events < 256; ++events) {
            std::lock_guard<std::mutex> guard(lock);
            if (!host) {
                ended = true;
                break;
            }
            ENetEvent event;
            if (ServiceGuarded(event) <= 0) {
                DropGuarded();
                break;
            }
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                bool reliable = event.packet->flags & ENET_PACKET_FLAG_RELIABLE;
                if (isHost)
                    OnHostFrame(event.peer, event.packet->data, event.packet->dataLength, reliable);
                else if (event.peer == server)
                    OnClientFrame(event.packet->data, event.packet->dataLength, reliable);
                enet_packet_destroy(event.packet);
            } else if (event.type == ENET_EVENT_TYPE_CONNECT) {
                enet_peer_timeout(event.peer, 0, settings.peerTimeoutMs, settings.peerTimeoutMs);
                if (isHost) {
                    Connection connection;
                    connection.since = Now();
                    connections[event.peer] = connection;
                }
                if (!isHost && event.peer == server) changed.notify_all();
            } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                OnDisconnect(event.peer);
            }
            DropGuarded();
        }
        if (ended) break;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (!host) break;
            CheckConnections();
            answering = isHost && discovery >= 0;
            enet_host_flush(host);
        }
        if (answering) AnswerQueries();
        pollfd fds[2] = {{host->socket, POLLIN, 0}, {discovery, POLLIN, 0}};
        poll(fds, discovery >= 0 ? 2 : 1, 2);
    }
}

void LanSession::State::StartService() {
    if (host) host->intercept = &State::Intercept;
    service = std::thread([this] { Service(); });
}

void LanSession::State::Shut() {
    stopping = true;
    if (service.joinable()) service.join();
    stopping = false;
    std::lock_guard<std::mutex> guard(lock);
    if (host) {
        for (size_t i = 0; i < host->peerCount; ++i)
            if (host->peers[i].state == ENET_PEER_STATE_CONNECTED) enet_peer_disconnect_now(&host->peers[i], 0);
        enet_host_flush(host);
        enet_host_destroy(host);
        host = nullptr;
        outgoing.clear();
        creations.clear();
        parked.clear();
        guardDrops.clear();
    }
    if (discovery >= 0) close(discovery);
    discovery = -1;
    server = nullptr;
    isHost = inSession = welcomed = refused = false;
    players.clear();
    ticketReplies.clear();
    awaited.clear();
    queue.Clear();
    connections.clear();
    heard.clear();
    pendingSince.clear();
    refusedAddresses.clear();
}

bool LanSession::State::WaitFor(std::unique_lock<std::mutex>& guard, const std::function<bool()>& done,
                                Clock::time_point since) {
    uint32_t wait = replyWaitMs ? replyWaitMs : settings.replyWaitMs;
    const Clock::time_point until = since + std::chrono::milliseconds(wait);
    // A quit signal ends it: the program ends instead of waiting for a host.
    while (!done()) {
        if (QuitSignalled() || Clock::now() >= until) return false;
        changed.wait_until(guard, std::min(until, Clock::now() + std::chrono::milliseconds(20)));
    }
    return true;
}

}  // namespace platform
