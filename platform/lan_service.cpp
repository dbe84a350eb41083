// The connection service: the thread that runs the session's ENet host and queues what
// arrives, the frames this machine sends, its player table and its teardown.
#include <poll.h>
#include <sys/eventfd.h>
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

void LanSession::State::SendFrame(ENetPeer* peer, std::vector<uint8_t> frame, bool reliable) {
    if (!peer) return;
    outbox.push_back(Sending{peer, std::make_shared<const std::vector<uint8_t>>(std::move(frame)), reliable});
}

void LanSession::State::SendToClients(std::vector<uint8_t> frame, bool reliable, ENetPeer* except) {
    std::shared_ptr<const std::vector<uint8_t>> shared;
    for (auto& [peer, connection] : connections) {
        if (peer == except || !connection.admitted) continue;
        if (!shared) shared = std::make_shared<const std::vector<uint8_t>>(std::move(frame));
        outbox.push_back(Sending{peer, shared, reliable});
    }
}

void LanSession::State::Wake() {
    if (wake < 0) return;
    const uint64_t one = 1;
    // A full counter wakes the thread as well as one more would.
    [[maybe_unused]] ssize_t written = write(wake, &one, sizeof one);
}

void LanSession::State::Hand(std::vector<Sending>& frames) {
    for (const Sending& sending : frames) {
        ENetPeer* peer = sending.peer;
        // Gone since it was queued: ENet would refuse it.
        if (peer->state != ENET_PEER_STATE_CONNECTED) continue;
        const std::vector<uint8_t>& frame = *sending.frame;
        ENetPacket* packet =
            enet_packet_create(frame.data(), frame.size(), sending.reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (!packet) continue;
        if (size_t index = peer->incomingPeerID; index < outgoing.size()) {
            outgoing[index].bytes += packet->dataLength;
            ++outgoing[index].packets;
            packet->userData = &outgoing[index];
            packet->freeCallback = LetGo;
        }
        if (enet_peer_send(peer, sending.reliable ? RELIABLE_CHANNEL : UNRELIABLE_CHANNEL, packet) != 0)
            enet_packet_destroy(packet);
    }
    frames.clear();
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
    // What was queued for it goes nowhere: its slot may be another connection's next.
    outbox.erase(std::remove_if(outbox.begin(), outbox.end(), [&](const Sending& s) { return s.peer == peer; }),
                 outbox.end());
    if (!isHost) {
        if (asking.erase(peer)) changed.notify_all();
        if (peer != server) return;
        // The host is gone: so is everybody else.
        server = nullptr;
        connected = false;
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
    connections.erase(peer);
}

void LanSession::State::OnEvent(const ENetEvent& event) {
    if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        bool reliable = event.packet->flags & ENET_PACKET_FLAG_RELIABLE;
        if (isHost)
            OnHostFrame(event.peer, event.packet->data, event.packet->dataLength, reliable);
        else if (event.peer == server)
            OnClientFrame(event.packet->data, event.packet->dataLength, reliable);
        else
            OnAskedFrame(event.peer, event.packet->data, event.packet->dataLength, reliable);
    } else if (event.type == ENET_EVENT_TYPE_CONNECT) {
        enet_peer_timeout(event.peer, 0, settings.peerTimeoutMs, settings.peerTimeoutMs);
        if (isHost) {
            Connection connection;
            connection.since = Now();
            connections[event.peer] = connection;
        }
        // A session a join asks hears this machine's hello at once.
        if (auto asked = asking.find(event.peer); !isHost && asked != asking.end()) {
            std::vector<uint8_t> hello{FRAME_HELLO};
            hello.insert(hello.end(), asked->second.info.instance.bytes, asked->second.info.instance.bytes + 16);
            SendFrame(event.peer, std::move(hello), true);
        }
    } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
        OnDisconnect(event.peer);
    }
}

void LanSession::State::Service() {
    std::vector<Sending> handing;
    while (!stopping) {
        bool answering = false;
        {
            std::lock_guard<std::mutex> ownsTransport(transport);
            // ENet reads what arrived without the session's lock, which is held for one event
            // at a time, and a bounded number of them a turn: the game's calls wait for one
            // event's handling at most, never for ENet's reading of a flood.
            for (int events = 0; events < 256; ++events) {
                ENetEvent event;
                const bool got = ServiceGuarded(event) > 0;
                {
                    std::lock_guard<std::mutex> guard(lock);
                    if (got) OnEvent(event);
                    trimDue |= DropGuarded();
                    handing.swap(outbox);
                }
                if (got && event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
                TrimAfterDrops();
                Hand(handing);
                if (!got) break;
            }
            // What the calls sent is on the wire before a connection is dropped below (a drop
            // takes back what ENet still holds for it).
            enet_host_flush(host);
            {
                std::lock_guard<std::mutex> guard(lock);
                CheckConnections();
                answering = isHost && discovery >= 0;
                handing.swap(outbox);
            }
            Hand(handing);
            enet_host_flush(host);
        }
        if (answering) AnswerQueries();
        pollfd fds[3] = {{host->socket, POLLIN, 0}, {wake, POLLIN, 0}, {discovery, POLLIN, 0}};
        poll(fds, discovery >= 0 ? 3 : 2, 2);
        if (fds[1].revents & POLLIN) {
            uint64_t woken = 0;
            [[maybe_unused]] ssize_t read_ = read(wake, &woken, sizeof woken);
        }
    }
}

void LanSession::State::StartService() {
    host->intercept = &State::Intercept;
    wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    service = std::thread([this] { Service(); });
}

void LanSession::State::Shut() {
    stopping = true;
    if (service.joinable()) service.join();
    stopping = false;
    std::lock_guard<std::mutex> ownsTransport(transport);
    std::lock_guard<std::mutex> guard(lock);
    if (wake >= 0) close(wake);
    wake = -1;
    if (host) {
        // What the calls queued last (a leaving client's destruction requests) goes first.
        std::vector<Sending> handing;
        handing.swap(outbox);
        Hand(handing);
        enet_host_flush(host);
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
    outbox.clear();
    if (discovery >= 0) close(discovery);
    discovery = -1;
    server = nullptr;
    asking.clear();
    isHost = inSession = welcomed = refused = connected = false;
    sessionPort = 0;
    players.clear();
    ticketReplies.clear();
    awaited.clear();
    queue.Clear();
    connections.clear();
    heard.clear();
    pendingSince.clear();
    refusedAddresses.clear();
    trimDue = trimmed = false;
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
