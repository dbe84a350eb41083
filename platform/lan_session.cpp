#include "platform/lan_session.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Discovery datagrams.
constexpr uint32_t QUERY_MAGIC = 0x514C5654;   // "TVLQ"
constexpr uint32_t ANSWER_MAGIC = 0x414C5654;  // "TVLA"
constexpr uint32_t WIRE_VERSION = 1;
constexpr size_t QUERY_SIZE = 24;
constexpr size_t ANSWER_FIXED = 4 + 4 + 16 + 16 + 4 + 4 + 4 + 2 + 2;

// Frames on the session's connections; the first byte says what follows.
enum FrameKind : uint8_t {
    FRAME_HELLO = 1,            // client: instance GUID
    FRAME_WELCOME = 2,          // host: player count, then players
    FRAME_REFUSE = 3,           // host: reason
    FRAME_CREATE_REQUEST = 4,   // client: ticket, flags, name
    FRAME_CREATE_REPLY = 5,     // host: ticket, id (0: refused)
    FRAME_PLAYER_ADDED = 6,     // host: id, flags, on-host byte, name
    FRAME_DESTROY_REQUEST = 7,  // client: id
    FRAME_PLAYER_REMOVED = 8,   // host: id
    FRAME_DATA = 9,             // from, to, payload
};
constexpr size_t DATA_HEADER = 9;
constexpr enet_uint8 RELIABLE_CHANNEL = 0;
constexpr enet_uint8 UNRELIABLE_CHANNEL = 1;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void PutName(std::vector<uint8_t>& out, const std::string& name) {
    size_t n = std::min(name.size(), LAN_NAME_MAX);
    out.push_back(uint8_t(n));
    out.insert(out.end(), name.begin(), name.begin() + n);
}
// Reads a length-prefixed name at `at`; false when it runs past the end.
bool GetName(const uint8_t* data, size_t size, size_t& at, std::string& name) {
    if (at >= size) return false;
    size_t n = data[at++];
    if (n > size - at) return false;
    name.assign(reinterpret_cast<const char*>(data + at), n);
    name = name.substr(0, name.find('\0'));
    at += n;
    return true;
}

std::once_flag enet_once;
bool enet_ready = false;

bool EnsureEnet() {
    std::call_once(enet_once, [] {
        enet_ready = enet_initialize() == 0;
        if (enet_ready) atexit(enet_deinitialize);
    });
    return enet_ready;
}

struct Player {
    uint32_t id = 0;
    std::string name;
    uint32_t flags = 0;
    ENetPeer* owner = nullptr;  // null: this machine's (on a client: also the host's)
    bool local = false;
    bool onHost = false;  // the hosting machine's: what only the host decides comes from it
};

Player RemovedPlayer(uint32_t id) {
    Player player;
    player.id = id;
    return player;
}

struct Message {
    uint32_t from = 0;
    uint32_t to = 0;
    std::vector<uint8_t> bytes;
    bool guaranteed = true;
};

// The player a system message names (word 2).
uint32_t NamedPlayer(const Message& m) { return m.from == 0 && m.bytes.size() >= 12 ? Get32(m.bytes.data() + 8) : 0; }

// A host's record of one connection: since when it has been there without a player, and
// what it sent in the current second.
struct Connection {
    Clock::time_point since;
    bool hasPlayer = false;
    Clock::time_point second;
    uint32_t frames = 0, guaranteed = 0;
    size_t bytes = 0;
    // Whether one more frame fits this second's budget.
    bool Take(Clock::time_point now, size_t size, bool reliable) {
        if (now - second >= std::chrono::seconds(1)) {
            second = now;
            frames = guaranteed = 0;
            bytes = 0;
        }
        if (frames >= LAN_PEER_FRAMES_PER_SECOND || bytes + size > LAN_PEER_BYTES_PER_SECOND ||
            (reliable && guaranteed >= LAN_PEER_GUARANTEED_PER_SECOND))
            return false;
        ++frames;
        guaranteed += reliable;
        bytes += size;
        return true;
    }
};

struct KnownSession {
    LanSessionInfo info;
    sockaddr_in address{};  // the session port's address
};

}  // namespace

bool Guid::IsNull() const { return *this == Guid(); }

Guid MakeRandomGuid() {
    std::random_device device;
    Guid guid;
    for (int i = 0; i < 16; i += 4) {
        uint32_t v = device();
        std::memcpy(guid.bytes + i, &v, 4);
    }
    return guid;
}

struct LanSession::State {
    LanSettings settings;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::thread service;
    std::atomic<bool> stopping{false};

    ENetHost* host = nullptr;
    ENetPeer* server = nullptr;  // a client's connection to the host
    bool isHost = false;
    bool inSession = false;
    bool welcomed = false;
    bool refused = false;
    int discovery = -1;  // the host's query socket
    uint16_t discoveryPort = 0;
    LanSessionInfo session;

    std::map<uint32_t, Player> players;
    uint32_t nextId = 1;
    uint32_t nextTicket = 1;
    size_t creating = 0;                         // a client's player creations waiting for the host
    std::map<uint32_t, uint32_t> ticketReplies;  // ticket -> id (0: refused)
    std::deque<Message> queue;
    std::map<uint32_t, size_t> queuedBy;          // sender -> its messages in the queue
    uint32_t lastServed = 0;                      // the sender the last fair receive took from
    std::map<std::string, KnownSession> known;    // by instance GUID bytes
    std::map<ENetPeer*, Connection> connections;  // the host's
    std::function<bool(const uint8_t*, size_t)> accepts;
    // Discovery answering, outside the lock: the answer as the service thread last built it.
    std::vector<uint8_t> answer;
    Clock::time_point answerSecond;
    uint32_t answersThisSecond = 0;

    // --- sending on the connections (lock held) ---
    void SendFrame(ENetPeer* peer, const std::vector<uint8_t>& frame, bool reliable) {
        if (!peer) return;
        ENetPacket* packet = enet_packet_create(frame.data(), frame.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (!packet) return;
        if (enet_peer_send(peer, reliable ? RELIABLE_CHANNEL : UNRELIABLE_CHANNEL, packet) != 0)
            enet_packet_destroy(packet);
    }
    void SendToClients(const std::vector<uint8_t>& frame, bool reliable, ENetPeer* except) {
        for (size_t i = 0; i < host->peerCount; ++i) {
            ENetPeer* peer = &host->peers[i];
            if (peer->state == ENET_PEER_STATE_CONNECTED && peer != except && peer->data)
                SendFrame(peer, frame, reliable);
        }
    }
    static std::vector<uint8_t> DataFrame(uint32_t from, uint32_t to, const uint8_t* data, size_t size) {
        std::vector<uint8_t> frame;
        frame.reserve(DATA_HEADER + size);
        frame.push_back(FRAME_DATA);
        Put32(frame, from);
        Put32(frame, to);
        frame.insert(frame.end(), data, data + size);
        return frame;
    }
    static std::vector<uint8_t> PlayerFrame(uint8_t kind, const Player& player) {
        std::vector<uint8_t> frame{kind};
        Put32(frame, player.id);
        if (kind == FRAME_PLAYER_ADDED) {
            Put32(frame, player.flags);
            frame.push_back(player.local || player.onHost);
            PutName(frame, player.name);
        }
        return frame;
    }

    // --- the local queue (lock held) ---
    void QueueSystem(uint32_t type, uint32_t id) {
        Message message;
        message.bytes.resize(SYSTEM_MESSAGE_SIZE);
        uint32_t words[4] = {type, DPPLAYERTYPE_PLAYER, id, uint32_t(players.size())};
        for (int i = 0; i < 4; ++i)
            for (int b = 0; b < 4; ++b) message.bytes[i * 4 + b] = uint8_t(words[i] >> (8 * b));
        Push(std::move(message));
        changed.notify_all();
    }
    // Queues a message within its sender's share of the queue.
    void Push(Message message) {
        size_t& count = queuedBy[message.from];
        if (count >= LAN_QUEUE_PER_SENDER) {
            auto old = std::find_if(queue.begin(), queue.end(),
                                    [&](const Message& m) { return m.from == message.from && !m.guaranteed; });
            if (old == queue.end()) return;
            queue.erase(old);
            --count;
        }
        ++count;
        queue.push_back(std::move(message));
    }
    void Erase(std::deque<Message>::iterator it) {
        auto count = queuedBy.find(it->from);
        if (count != queuedBy.end() && --count->second == 0) queuedBy.erase(count);
        queue.erase(it);
    }
    // The message a fair receive takes: the oldest of the next sender after the last one
    // served. A sender's first message waits while a notice naming that sender is older, and
    // a notice waits while a message of the player it names is older; the oldest message of
    // all never waits, so one is always found.
    std::deque<Message>::iterator NextFair() {
        uint32_t heads[LAN_MAX_PLAYERS_LIMIT + 2];
        std::deque<Message>::iterator at[LAN_MAX_PLAYERS_LIMIT + 2];
        size_t count = 0;
        uint32_t seen[LAN_MAX_PLAYERS_LIMIT * 2 + 2];
        size_t seenCount = 0;
        uint32_t named[LAN_MAX_PLAYERS_LIMIT * 2 + 2];
        size_t namedCount = 0;
        auto has = [](const uint32_t* list, size_t n, uint32_t v) { return std::find(list, list + n, v) != list + n; };
        for (auto it = queue.begin(); it != queue.end() && count < std::size(heads); ++it) {
            bool first = !has(seen, seenCount, it->from);
            if (first && seenCount < std::size(seen)) seen[seenCount++] = it->from;
            uint32_t names = NamedPlayer(*it);
            if (first) {
                bool waits = it->from != 0 ? has(named, namedCount, it->from) : names && has(seen, seenCount, names);
                if (!waits) {
                    heads[count] = it->from;
                    at[count++] = it;
                }
            }
            if (names && !has(named, namedCount, names) && namedCount < std::size(named)) named[namedCount++] = names;
        }
        if (count == 0) return queue.begin();
        size_t pick = 0;
        for (size_t i = 0; i < count; ++i) {
            bool after = heads[i] > lastServed, pickAfter = heads[pick] > lastServed;
            if (after != pickAfter ? after : heads[i] < heads[pick]) pick = i;
        }
        return at[pick];
    }
    // Delivers to this machine's players: to one of them, or with `to` 0 to each but `from`.
    void DeliverLocal(uint32_t from, uint32_t to, const uint8_t* data, size_t size, bool guaranteed) {
        for (auto& [id, player] : players) {
            if (!player.local || id == from || (to != 0 && id != to)) continue;
            Push(Message{from, id, std::vector<uint8_t>(data, data + size), guaranteed});
        }
        changed.notify_all();
    }

    void AddPlayer(const Player& player, bool announce) {
        players[player.id] = player;
        if (announce) QueueSystem(DPSYS_CREATEPLAYERORGROUP, player.id);
    }
    void RemovePlayer(uint32_t id) {
        auto it = players.find(id);
        if (it == players.end()) return;
        bool local = it->second.local;
        players.erase(it);
        if (!local) QueueSystem(DPSYS_DESTROYPLAYERORGROUP, id);
    }

    // --- what arrives (lock held, service thread) ---
    void OnHostFrame(ENetPeer* peer, const uint8_t* data, size_t size, bool reliable) {
        auto connection = connections.find(peer);
        if (connection == connections.end()) return;
        // Beyond its budget a connection is not heard: a flood delays nobody else.
        if (size == 0 || !connection->second.Take(Clock::now(), size, reliable)) return;
        switch (data[0]) {
            case FRAME_HELLO: {
                std::vector<uint8_t> reply;
                if (size != 17 || std::memcmp(data + 1, session.instance.bytes, 16) != 0) {
                    reply = {FRAME_REFUSE};
                    Put32(reply, uint32_t(DPERR_NOSESSIONS));
                } else if (players.size() >= session.maxPlayers) {
                    reply = {FRAME_REFUSE};
                    Put32(reply, uint32_t(DPERR_CANTCREATEPLAYER));
                } else {
                    peer->data = peer;  // admitted
                    reply = {FRAME_WELCOME};
                    Put32(reply, uint32_t(players.size()));
                    for (auto& [id, player] : players) {
                        Put32(reply, id);
                        Put32(reply, player.flags);
                        reply.push_back(player.local);
                        PutName(reply, player.name);
                    }
                }
                SendFrame(peer, reply, true);
                return;
            }
            case FRAME_CREATE_REQUEST: {
                if (!peer->data || size < 10) return;
                std::string name;
                size_t at = 9;
                if (!GetName(data, size, at, name)) return;
                Player player;
                player.flags = Get32(data + 5);
                player.name = name;
                player.owner = peer;
                std::vector<uint8_t> reply{FRAME_CREATE_REPLY};
                Put32(reply, Get32(data + 1));
                // Each machine plays one player: a second one would take another's seat.
                if (players.size() >= session.maxPlayers || connection->second.hasPlayer) {
                    Put32(reply, 0);
                    SendFrame(peer, reply, true);
                    return;
                }
                player.id = nextId++;
                Put32(reply, player.id);
                SendFrame(peer, reply, true);
                connection->second.hasPlayer = true;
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
                connection->second.since = Clock::now();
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
                if (to == 0) {
                    DeliverLocal(from, 0, payload, length, reliable);
                    SendToClients(DataFrame(from, 0, payload, length), reliable, peer);
                    return;
                }
                auto target = players.find(to);
                if (target == players.end() || target->second.owner == peer) return;
                if (target->second.local)
                    DeliverLocal(from, to, payload, length, reliable);
                else
                    SendFrame(target->second.owner, DataFrame(from, to, payload, length), reliable);
                return;
            }
            default: return;  // nothing else is a client's to send
        }
    }

    void OnClientFrame(const uint8_t* data, size_t size, bool reliable) {
        if (size == 0) return;
        switch (data[0]) {
            case FRAME_WELCOME: {
                if (welcomed || size < 5) return;
                uint32_t count = Get32(data + 1);
                size_t at = 5;
                for (uint32_t i = 0; i < count && i < LAN_MAX_PLAYERS_LIMIT; ++i) {
                    if (size - at < 9) break;
                    Player player;
                    player.id = Get32(data + at);
                    player.flags = Get32(data + at + 4);
                    player.onHost = data[at + 8] != 0;
                    at += 9;
                    if (!GetName(data, size, at, player.name) || player.id == 0) break;
                    AddPlayer(player, false);
                }
                welcomed = true;
                changed.notify_all();
                return;
            }
            case FRAME_REFUSE:
                refused = true;
                changed.notify_all();
                return;
            case FRAME_CREATE_REPLY:
                if (size != 9) return;
                ticketReplies[Get32(data + 1)] = Get32(data + 5);
                changed.notify_all();
                return;
            case FRAME_PLAYER_ADDED: {
                if (size < 11) return;
                Player player;
                player.id = Get32(data + 1);
                player.flags = Get32(data + 5);
                player.onHost = data[9] != 0;
                size_t at = 10;
                if (player.id == 0 || !GetName(data, size, at, player.name) || players.count(player.id)) return;
                // The session never holds more players than it has seats (this machine's own
                // still being created among them).
                if (players.size() + creating >= LAN_MAX_PLAYERS_LIMIT) return;
                AddPlayer(player, true);
                return;
            }
            case FRAME_PLAYER_REMOVED:
                if (size != 5) return;
                RemovePlayer(Get32(data + 1));
                return;
            case FRAME_DATA: {
                if (size < DATA_HEADER || size - DATA_HEADER > LAN_MESSAGE_MAX) return;
                uint32_t from = Get32(data + 1), to = Get32(data + 5);
                if (from == 0 || !players.count(from)) return;
                if (accepts && !accepts(data + DATA_HEADER, size - DATA_HEADER)) return;
                DeliverLocal(from, to, data + DATA_HEADER, size - DATA_HEADER, reliable);
                return;
            }
            default: return;
        }
    }

    void OnDisconnect(ENetPeer* peer) {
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

    // Drops a connection as if it had been lost, telling the other end if it still listens
    // (ENet reports no event for a connection dropped at once).
    void Drop(ENetPeer* peer) {
        OnDisconnect(peer);
        enet_peer_disconnect_now(peer, 0);
    }
    // Connections heard from last longer ago than the time-out are lost: ENet itself notices
    // only when a backed-off resend falls due, which may be seconds later. A host also drops
    // the ones still without a player after the admission time.
    void CheckConnections() {
        auto now = Clock::now();
        for (size_t i = 0; i < host->peerCount; ++i) {
            ENetPeer* peer = &host->peers[i];
            if (peer->state != ENET_PEER_STATE_CONNECTED) continue;
            uint32_t quiet = host->serviceTime - peer->lastReceiveTime;
            if (quiet < 0x80000000u && quiet >= settings.peerTimeoutMs) {
                Drop(peer);
                continue;
            }
            if (!isHost) continue;
            auto connection = connections.find(peer);
            if (connection != connections.end() && !connection->second.hasPlayer &&
                now - connection->second.since >= std::chrono::milliseconds(settings.admitMs))
                Drop(peer);
        }
    }

    // The enumeration answer as the session stands (lock held).
    void BuildAnswer() {
        answer.clear();
        Put32(answer, ANSWER_MAGIC);
        Put32(answer, WIRE_VERSION);
        answer.insert(answer.end(), session.instance.bytes, session.instance.bytes + 16);
        answer.insert(answer.end(), session.application.bytes, session.application.bytes + 16);
        Put32(answer, session.flags);
        Put32(answer, session.maxPlayers);
        Put32(answer, uint32_t(players.size()));
        answer.push_back(uint8_t(host->address.port));
        answer.push_back(uint8_t(host->address.port >> 8));
        answer.push_back(0);
        answer.push_back(0);
        PutName(answer, session.name);
    }
    // Answers the waiting queries with the last built answer; the lock is not held, so a
    // flood of queries never stalls the game's calls. A turn reads a bounded number of them
    // and a second sends a bounded number of answers: what is beyond is left to the socket.
    void AnswerQueries() {
        uint8_t query[64];
        Guid application;
        std::memcpy(application.bytes, answer.data() + 24, 16);
        for (int read = 0; read < 64; ++read) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            ssize_t got =
                recvfrom(discovery, query, sizeof query, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
            if (got < 0) return;
            if (size_t(got) != QUERY_SIZE || Get32(query) != QUERY_MAGIC || Get32(query + 4) != WIRE_VERSION) continue;
            Guid wanted;
            std::memcpy(wanted.bytes, query + 8, 16);
            if (!wanted.IsNull() && !(wanted == application)) continue;
            auto now = Clock::now();
            if (now - answerSecond >= std::chrono::seconds(1)) {
                answerSecond = now;
                answersThisSecond = 0;
            }
            if (answersThisSecond >= LAN_ANSWERS_PER_SECOND) continue;
            ++answersThisSecond;
            sendto(discovery, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
        }
    }

    void Service() {
        bool answering = false;
        while (!stopping) {
            {
                std::lock_guard<std::mutex> guard(lock);
                if (!host) break;
                ENetEvent event;
                while (enet_host_service(host, &event, 0) > 0) {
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
                            connection.since = Clock::now();
                            connections[event.peer] = connection;
                        }
                        if (!isHost && event.peer == server) changed.notify_all();
                    } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                        OnDisconnect(event.peer);
                    }
                }
                CheckConnections();
                answering = isHost && discovery >= 0;
                if (answering) BuildAnswer();
                enet_host_flush(host);
            }
            if (answering) AnswerQueries();
            pollfd fds[2] = {{host->socket, POLLIN, 0}, {discovery, POLLIN, 0}};
            poll(fds, discovery >= 0 ? 2 : 1, 2);
        }
    }

    void StartService() {
        service = std::thread([this] { Service(); });
    }

    // Tears the connections down; `graceful` tells the others first.
    void Shut() {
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
        }
        if (discovery >= 0) close(discovery);
        discovery = -1;
        server = nullptr;
        isHost = inSession = welcomed = refused = false;
        players.clear();
        ticketReplies.clear();
        queue.clear();
        queuedBy.clear();
        connections.clear();
        lastServed = 0;
    }

    bool WaitFor(std::unique_lock<std::mutex>& guard, const std::function<bool()>& done) {
        return changed.wait_for(guard, std::chrono::milliseconds(settings.replyWaitMs), done);
    }
};

LanSession::LanSession(const LanSettings& settings) : state(std::make_unique<State>()) { state->settings = settings; }

LanSession::~LanSession() { state->Shut(); }

bool LanSession::IsHost() const {
    std::lock_guard<std::mutex> guard(state->lock);
    return state->isHost;
}
bool LanSession::InSession() const {
    std::lock_guard<std::mutex> guard(state->lock);
    return state->inSession;
}
uint16_t LanSession::DiscoveryPort() const {
    std::lock_guard<std::mutex> guard(state->lock);
    return state->discoveryPort;
}
uint16_t LanSession::SessionPort() const {
    std::lock_guard<std::mutex> guard(state->lock);
    return state->host && state->isHost ? state->host->address.port : 0;
}
Guid LanSession::Instance() const {
    std::lock_guard<std::mutex> guard(state->lock);
    return state->inSession ? state->session.instance : Guid();
}
bool LanSession::IsHostPlayer(uint32_t id) const {
    std::lock_guard<std::mutex> guard(state->lock);
    auto it = state->players.find(id);
    return it != state->players.end() && (state->isHost ? it->second.local : it->second.onHost);
}
size_t LanSession::QueuedMessages() const {
    std::lock_guard<std::mutex> guard(state->lock);
    return state->queue.size();
}

int32_t LanSession::Initialize() {
    in_addr address{};
    if (inet_pton(AF_INET, state->settings.discoveryAddress.c_str(), &address) != 1 ||
        inet_pton(AF_INET, state->settings.bindAddress.c_str(), &address) != 1)
        return DPERR_INVALIDPARAMS;
    return EnsureEnet() ? DP_OK : DPERR_NOCONNECTION;
}

int32_t LanSession::EnumSessions(const Guid& application, std::vector<LanSessionInfo>& found) {
    found.clear();
    in_addr target{};
    if (inet_pton(AF_INET, state->settings.discoveryAddress.c_str(), &target) != 1) return DPERR_INVALIDPARAMS;
    int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0) return DPERR_NOCONNECTION;
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = target;
    to.sin_port = htons(state->settings.discoveryPort);
    std::vector<uint8_t> query;
    Put32(query, QUERY_MAGIC);
    Put32(query, WIRE_VERSION);
    query.insert(query.end(), application.bytes, application.bytes + 16);

    std::vector<KnownSession> answers;
    auto end = Clock::now() + std::chrono::milliseconds(state->settings.enumerateMs);
    auto nextQuery = Clock::now();
    bool sent = false;
    for (;;) {
        auto now = Clock::now();
        if (now >= end) break;
        // A lost datagram should not hide a session: ask a few times.
        if (now >= nextQuery) {
            if (sendto(sock, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                ssize_t(query.size()))
                sent = true;
            nextQuery = now + std::chrono::milliseconds(100);
        }
        auto wait = std::min(end, nextQuery) - now;
        pollfd fd{sock, POLLIN, 0};
        if (poll(&fd, 1, int(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()) + 1) <= 0) continue;
        uint8_t answer[ANSWER_FIXED + 1 + LAN_NAME_MAX + 1];  // one more: a longer one shows
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ssize_t got = recvfrom(sock, answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (got <= ssize_t(ANSWER_FIXED) || Get32(answer) != ANSWER_MAGIC || Get32(answer + 4) != WIRE_VERSION)
            continue;
        KnownSession known;
        std::memcpy(known.info.instance.bytes, answer + 8, 16);
        std::memcpy(known.info.application.bytes, answer + 24, 16);
        if (!application.IsNull() && !(known.info.application == application)) continue;
        known.info.flags = Get32(answer + 40);
        known.info.maxPlayers = Get32(answer + 44);
        known.info.currentPlayers = Get32(answer + 48);
        uint16_t port = uint16_t(answer[52] | answer[53] << 8);
        // What no host sends is not believed: no seats or more than a session has, more
        // players than seats, no port, a name that is not exactly the rest of the datagram or
        // holds a zero byte. Only a session with a free seat is listed.
        if (known.info.maxPlayers == 0 || known.info.maxPlayers > LAN_MAX_PLAYERS_LIMIT ||
            known.info.currentPlayers > known.info.maxPlayers || port == 0)
            continue;
        size_t at = ANSWER_FIXED;
        if (size_t(got) != ANSWER_FIXED + 1 + answer[ANSWER_FIXED] ||
            std::memchr(answer + ANSWER_FIXED + 1, 0, answer[ANSWER_FIXED]) != nullptr ||
            !GetName(answer, size_t(got), at, known.info.name))
            continue;
        if (known.info.currentPlayers >= known.info.maxPlayers) continue;
        known.address = from;
        known.address.sin_port = htons(port);
        bool seen = std::any_of(answers.begin(), answers.end(),
                                [&](const KnownSession& s) { return s.info.instance == known.info.instance; });
        if (!seen) answers.push_back(known);
    }
    close(sock);
    if (!sent) return DPERR_NOCONNECTION;
    std::lock_guard<std::mutex> guard(state->lock);
    state->known.clear();
    for (auto& answer : answers) {
        state->known[std::string(reinterpret_cast<const char*>(answer.info.instance.bytes), 16)] = answer;
        found.push_back(answer.info);
    }
    return DP_OK;
}

int32_t LanSession::Host(const std::string& name, const Guid& application, uint32_t flags, uint32_t maxPlayers) {
    if (InSession()) return DPERR_GENERIC;
    if (!EnsureEnet()) return DPERR_NOCONNECTION;
    State& s = *state;
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, s.settings.bindAddress.c_str()) != 0) return DPERR_INVALIDPARAMS;
    address.port = s.settings.sessionPort;
    ENetHost* host = enet_host_create(&address, LAN_MAX_PLAYERS_LIMIT + LAN_SPARE_CONNECTIONS, 2, 0, 0);
    if (!host) return DPERR_CANTCREATESESSION;

    int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    // Several hosts of one machine may answer on one port.
    if (sock >= 0) setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in bind_to{};
    bind_to.sin_family = AF_INET;
    bind_to.sin_port = htons(s.settings.discoveryPort);
    inet_pton(AF_INET, s.settings.bindAddress.c_str(), &bind_to.sin_addr);
    socklen_t length = sizeof bind_to;
    if (sock < 0 || bind(sock, reinterpret_cast<sockaddr*>(&bind_to), sizeof bind_to) != 0 ||
        getsockname(sock, reinterpret_cast<sockaddr*>(&bind_to), &length) != 0) {
        if (sock >= 0) close(sock);
        enet_host_destroy(host);
        return DPERR_CANTCREATESESSION;
    }
    std::lock_guard<std::mutex> guard(s.lock);
    s.host = host;
    s.discovery = sock;
    s.discoveryPort = ntohs(bind_to.sin_port);
    s.isHost = true;
    s.inSession = true;
    s.session.name = name.substr(0, LAN_NAME_MAX);
    s.session.instance = MakeRandomGuid();
    s.session.application = application;
    s.session.flags = flags;
    s.session.maxPlayers = maxPlayers == 0 || maxPlayers > LAN_MAX_PLAYERS_LIMIT ? LAN_MAX_PLAYERS_LIMIT : maxPlayers;
    s.StartService();
    return DP_OK;
}

int32_t LanSession::Join(const Guid& instance) {
    if (InSession()) return DPERR_GENERIC;
    if (!EnsureEnet()) return DPERR_NOCONNECTION;
    State& s = *state;
    KnownSession target;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        auto it = s.known.find(std::string(reinterpret_cast<const char*>(instance.bytes), 16));
        if (it == s.known.end()) return DPERR_NOSESSIONS;
        target = it->second;
    }
    ENetHost* host = enet_host_create(nullptr, 1, 2, 0, 0);
    if (!host) return DPERR_NOCONNECTION;
    ENetAddress address{};
    address.host = target.address.sin_addr.s_addr;
    address.port = ntohs(target.address.sin_port);
    ENetPeer* server = enet_host_connect(host, &address, 2, 0);
    if (!server) {
        enet_host_destroy(host);
        return DPERR_NOCONNECTION;
    }
    std::unique_lock<std::mutex> guard(s.lock);
    s.host = host;
    s.server = server;
    s.session = target.info;
    s.inSession = true;
    s.StartService();
    bool connected = s.WaitFor(guard, [&] { return s.server && s.server->state == ENET_PEER_STATE_CONNECTED; });
    if (connected) {
        std::vector<uint8_t> hello{FRAME_HELLO};
        hello.insert(hello.end(), instance.bytes, instance.bytes + 16);
        s.SendFrame(s.server, hello, true);
        enet_host_flush(s.host);
        s.WaitFor(guard, [&] { return s.welcomed || s.refused || !s.server; });
    }
    if (!s.welcomed) {
        int32_t result = s.refused ? DPERR_CANTCREATEPLAYER : DPERR_NOCONNECTION;
        guard.unlock();
        s.Shut();
        return result;
    }
    return DP_OK;
}

int32_t LanSession::Close() {
    State& s = *state;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.inSession && !s.host) return DP_OK;
        // Let the host hear of our going before the connection drops.
        if (!s.isHost && s.server)
            for (auto& [id, player] : s.players)
                if (player.local) {
                    std::vector<uint8_t> frame{FRAME_DESTROY_REQUEST};
                    Put32(frame, id);
                    s.SendFrame(s.server, frame, true);
                }
        if (s.host) enet_host_flush(s.host);
    }
    s.Shut();
    return DP_OK;
}

int32_t LanSession::CreatePlayer(const std::string& name, uint32_t flags, uint32_t& id) {
    State& s = *state;
    std::unique_lock<std::mutex> guard(s.lock);
    id = 0;
    if (!s.inSession) return DPERR_NOCONNECTION;
    Player player;
    player.name = name.substr(0, LAN_NAME_MAX);
    player.name = player.name.substr(0, player.name.find('\0'));
    player.flags = flags;
    player.local = true;
    if (s.isHost) {
        if (s.players.size() >= s.session.maxPlayers) return DPERR_CANTCREATEPLAYER;
        player.id = s.nextId++;
        s.AddPlayer(player, false);
        s.SendToClients(State::PlayerFrame(FRAME_PLAYER_ADDED, player), true, nullptr);
        enet_host_flush(s.host);
        id = player.id;
        return DP_OK;
    }
    if (!s.server) return DPERR_NOCONNECTION;
    if (s.players.size() + s.creating >= LAN_MAX_PLAYERS_LIMIT) return DPERR_CANTCREATEPLAYER;
    uint32_t ticket = s.nextTicket++;
    std::vector<uint8_t> request{FRAME_CREATE_REQUEST};
    Put32(request, ticket);
    Put32(request, flags);
    PutName(request, player.name);
    s.SendFrame(s.server, request, true);
    enet_host_flush(s.host);
    ++s.creating;
    bool replied = s.WaitFor(guard, [&] { return s.ticketReplies.count(ticket) || !s.server; });
    --s.creating;
    if (!replied || !s.ticketReplies.count(ticket)) return DPERR_NOCONNECTION;
    player.id = s.ticketReplies[ticket];
    s.ticketReplies.erase(ticket);
    if (player.id == 0) return DPERR_CANTCREATEPLAYER;
    s.AddPlayer(player, false);
    id = player.id;
    return DP_OK;
}

int32_t LanSession::DestroyPlayer(uint32_t id) {
    State& s = *state;
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.players.find(id);
    if (it == s.players.end() || !it->second.local) return DPERR_INVALIDPLAYER;
    s.players.erase(it);
    if (s.isHost) {
        s.SendToClients(State::PlayerFrame(FRAME_PLAYER_REMOVED, RemovedPlayer(id)), true, nullptr);
    } else if (s.server) {
        std::vector<uint8_t> frame{FRAME_DESTROY_REQUEST};
        Put32(frame, id);
        s.SendFrame(s.server, frame, true);
    }
    if (s.host) enet_host_flush(s.host);
    return DP_OK;
}

int32_t LanSession::EnumPlayers(uint32_t flags, std::vector<LanPlayerInfo>& players) {
    State& s = *state;
    std::lock_guard<std::mutex> guard(s.lock);
    players.clear();
    if (!s.inSession) return DPERR_NOCONNECTION;
    for (auto& [id, player] : s.players) {
        if ((flags & DPENUMPLAYERS_LOCAL) && !player.local) continue;
        if ((flags & DPENUMPLAYERS_REMOTE) && player.local) continue;
        players.push_back(
            LanPlayerInfo{id, player.name, player.flags, player.local, s.isHost ? player.local : player.onHost});
    }
    return DP_OK;
}

void LanSession::SetMessageFilter(std::function<bool(const uint8_t* data, size_t size)> accepts) {
    std::lock_guard<std::mutex> guard(state->lock);
    state->accepts = std::move(accepts);
}

int32_t LanSession::Send(uint32_t from, uint32_t to, uint32_t flags, const void* data, size_t size) {
    State& s = *state;
    if (size > LAN_MESSAGE_MAX) return DPERR_SENDTOOBIG;
    if (size && !data) return DPERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.inSession || !s.host) return DPERR_NOCONNECTION;
    auto sender = s.players.find(from);
    if (sender == s.players.end() || !sender->second.local) return DPERR_INVALIDPLAYER;
    auto bytes = static_cast<const uint8_t*>(data);
    bool reliable = flags & DPSEND_GUARANTEED;
    if (to != 0) {
        auto target = s.players.find(to);
        if (target == s.players.end() || to == from) return DPERR_INVALIDPLAYER;
        if (target->second.local) {
            s.DeliverLocal(from, to, bytes, size, reliable);
            return DP_OK;
        }
    } else {
        s.DeliverLocal(from, 0, bytes, size, reliable);
    }
    std::vector<uint8_t> frame = State::DataFrame(from, to, bytes, size);
    if (!s.isHost) {
        s.SendFrame(s.server, frame, reliable);
    } else if (to == 0) {
        s.SendToClients(frame, reliable, nullptr);
    } else {
        s.SendFrame(s.players[to].owner, frame, reliable);
    }
    enet_host_flush(s.host);
    return DP_OK;
}

int32_t LanSession::Receive(uint32_t& from, uint32_t& to, uint32_t flags, void* buffer, size_t& size) {
    State& s = *state;
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.queue.begin();
    bool fair = true;
    if (!(flags & DPRECEIVE_ALL) && (flags & (DPRECEIVE_TOPLAYER | DPRECEIVE_FROMPLAYER))) {
        fair = false;
        it = std::find_if(s.queue.begin(), s.queue.end(), [&](const Message& m) {
            return (!(flags & DPRECEIVE_TOPLAYER) || m.to == to) && (!(flags & DPRECEIVE_FROMPLAYER) || m.from == from);
        });
    } else if (!s.queue.empty()) {
        it = s.NextFair();
    }
    if (it == s.queue.end()) return DPERR_NOMESSAGES;
    if (!buffer || size < it->bytes.size()) {
        size = it->bytes.size();
        return DPERR_BUFFERTOOSMALL;
    }
    from = it->from;
    to = it->to;
    size = it->bytes.size();
    if (size) std::memcpy(buffer, it->bytes.data(), size);
    if (!(flags & DPRECEIVE_PEEK)) {
        if (fair) s.lastServed = it->from;
        s.Erase(it);
    }
    return DP_OK;
}

}  // namespace platform
