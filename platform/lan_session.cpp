/*
 * Carries out the public calls of a LAN session against one shared State, whose lock guards the
 * fields that the session's service thread also uses. Host and JoinFirst each build an ENet host
 * outside the lock, store it in State and start the service; they refuse while an earlier session
 * still holds anything. After that, the player and message calls check State under the lock, queue
 * frames for the transport and wake the service thread to send them. Calls that need an answer
 * from the host wait on conditions over State. Close, a failed join and the destructor all end in
 * Shut.
 */
#include "platform/lan_session.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>

#include "platform/lan_session_state.h"
#include "platform/lan_wire.h"

namespace platform {

using namespace lan;

namespace {
// ENet is started once for the whole process, so these two are shared by every session rather than
// kept in State.
std::once_flag enet_once;
bool enet_ready = false;
}  // namespace

bool lan::EnsureEnet() {
    // The outcome of the first try is final: a failed start returns normally from the lambda, so
    // call_once does not run it again and later calls keep returning false. The cleanup is
    // registered only after a successful start.
    std::call_once(enet_once, [] {
        enet_ready = enet_initialize() == 0;
        if (enet_ready) atexit(enet_deinitialize);
    });
    return enet_ready;
}

bool Guid::IsNull() const { return *this == Guid(); }

Guid MakeRandomGuid() {
    std::random_device device;
    Guid guid;
    // Four 32-bit draws fill the bytes at offsets 0, 4, 8 and 12. All 128 bits are random; no
    // version or variant bits are set.
    for (int i = 0; i < 16; i += 4) {
        uint32_t v = device();
        std::memcpy(guid.bytes + i, &v, 4);
    }
    return guid;
}

LanSession::LanSession(const LanSettings& settings) : state(std::make_unique<State>()) { state->settings = settings; }

// Runs whether or not a session was ever opened or has already been closed, so Shut has to cope
// with both.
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
    return state->sessionPort;
}
// The null GUID is returned as soon as inSession falls, whatever state->session still holds from
// before.
Guid LanSession::Instance() const {
    std::lock_guard<std::mutex> guard(state->lock);
    return state->inSession ? state->session.instance : Guid();
}
// On the host its own players are the local ones; a client relies on the onHost mark kept with
// each player. An unknown id gives false.
bool LanSession::IsHostPlayer(uint32_t id) const {
    std::lock_guard<std::mutex> guard(state->lock);
    auto it = state->players.find(id);
    return it != state->players.end() && (state->isHost ? it->second.local : it->second.onHost);
}
size_t LanSession::QueuedMessages() const {
    std::lock_guard<std::mutex> guard(state->lock);
    return state->queue.size();
}

// The addresses are parsed only to see that they are valid, and the result is thrown away.
// inet_pton takes dotted IPv4 text, not host names. An empty localAddress passes, since it leaves
// the choice to the system.
int32_t LanSession::Initialize() {
    in_addr address{};
    if (inet_pton(AF_INET, state->settings.discoveryAddress.c_str(), &address) != 1 ||
        inet_pton(AF_INET, state->settings.bindAddress.c_str(), &address) != 1 ||
        (!state->settings.localAddress.empty() &&
         inet_pton(AF_INET, state->settings.localAddress.c_str(), &address) != 1))
        return DPERR_INVALIDPARAMS;
    return EnsureEnet() ? DP_OK : DPERR_NOCONNECTION;
}

// inSession can be false while the ENet host is still held. Opening another session then would
// overwrite that pointer, so both have to be clear.
bool LanSession::Opened() const {
    std::lock_guard<std::mutex> guard(state->lock);
    return state->inSession || state->host;
}

// Whatever can fail is done first on local variables, so a failed call leaves State as it was and
// has only its own sockets to release.
int32_t LanSession::Host(const std::string& name, const Guid& application, uint32_t flags, uint32_t maxPlayers) {
    if (Opened()) return DPERR_GENERIC;
    if (!EnsureEnet()) return DPERR_NOCONNECTION;
    State& s = *state;
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, s.settings.bindAddress.c_str()) != 0) return DPERR_INVALIDPARAMS;
    // ENet keeps ports in host byte order, so there is no htons here, unlike for the discovery
    // socket below. Port 0 lets the system choose, and the port it chose is read back from
    // host->address.
    address.port = s.settings.sessionPort;
    // Its slots and the places of handshakes under way. What one address may hold the guard
    // counts (HearsRequest): ENet would count another's requests under it.
    ENetHost* host = CreateHost(&address, HOST_SLOTS + LAN_HANDSHAKES_MAX);
    if (!host) return DPERR_CANTCREATESESSION;
    host->duplicatePeers = ENET_PROTOCOL_MAXIMUM_PEER_ID;

    int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    // Several hosts of one machine may answer on one port. Asked for any free port, the
    // socket shares its port only once it is bound: one that shares when bound may be handed
    // a port that another host's socket holds (the system counts no shared port as taken),
    // and the queries sent there would reach both.
    if (sock >= 0 && s.settings.discoveryPort != 0) setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // Room for the queries of a flood that arrive while the service thread waits for a core
    // (the system may give less).
    int receiveBytes = LAN_DISCOVERY_RECEIVE_BYTES;
    if (sock >= 0) setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof receiveBytes);
    sockaddr_in bind_to{};
    bind_to.sin_family = AF_INET;
    bind_to.sin_port = htons(s.settings.discoveryPort);
    inet_pton(AF_INET, s.settings.bindAddress.c_str(), &bind_to.sin_addr);
    socklen_t length = sizeof bind_to;
    // getsockname overwrites bind_to with the address really bound, which is how DiscoveryPort can
    // report a port when the setting was 0. Nothing is in State yet, so a failure must release
    // both the socket and the ENet host here.
    if (sock < 0 || bind(sock, reinterpret_cast<sockaddr*>(&bind_to), sizeof bind_to) != 0 ||
        getsockname(sock, reinterpret_cast<sockaddr*>(&bind_to), &length) != 0) {
        if (sock >= 0) close(sock);
        enet_host_destroy(host);
        return DPERR_CANTCREATESESSION;
    }
    // Later hosts may share the port it got.
    if (s.settings.discoveryPort == 0) setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    std::lock_guard<std::mutex> guard(s.lock);
    // From here on State holds the ENet host and the socket. The per-peer tables get one entry for
    // each ENet peer, and the service starts last, once everything it works on is filled in.
    s.host = host;
    s.outgoing.assign(host->peerCount, Outgoing());
    s.creations.assign(host->peerCount, SlotCreation());
    s.sessionPort = host->address.port;
    s.discovery = sock;
    s.discoveryPort = ntohs(bind_to.sin_port);
    s.isHost = true;
    s.inSession = true;
    s.session.name = name.substr(0, LAN_NAME_MAX);
    s.session.instance = MakeRandomGuid();
    s.session.application = application;
    s.session.flags = flags;
    // 0 and 12 both become 8, while 4 stays 4.
    s.session.maxPlayers = maxPlayers == 0 || maxPlayers > LAN_MAX_PLAYERS_LIMIT ? LAN_MAX_PLAYERS_LIMIT : maxPlayers;
    s.StartService();
    return DP_OK;
}

// A single place needs no result list: the return value already tells how it went.
int32_t LanSession::Join(const Guid& instance, uint32_t address, uint16_t port) {
    std::vector<int32_t> results;
    return JoinFirst({LanPlace{instance, address, port}}, results);
}

// Works in three steps: pick the targets under the lock, send the connection requests without it,
// then store the host in State and wait until one session welcomes this machine or none is left to
// ask.
int32_t LanSession::JoinFirst(const std::vector<LanPlace>& places, std::vector<int32_t>& results) {
    results.assign(places.size(), DPERR_GENERIC);
    if (Opened()) return DPERR_GENERIC;
    if (!EnsureEnet()) return DPERR_NOCONNECTION;
    State& s = *state;
    // Each place as the last enumeration heard it, the first LAN_JOINS_AT_ONCE of them.
    std::vector<std::pair<size_t, KnownSession>> targets;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        // The limit counts sessions found, not places looked at: if 3 of the first 11 places are
        // unknown, the other 8 are asked and a twelfth keeps DPERR_GENERIC.
        for (size_t i = 0; i < places.size() && targets.size() < LAN_JOINS_AT_ONCE; ++i) {
            const LanPlace& place = places[i];
            auto it = std::find_if(s.known.begin(), s.known.end(), [&](const auto& entry) {
                const LanSessionInfo& info = entry.second.info;
                return info.instance == place.instance &&
                       (place.address == 0 || (info.address == place.address && info.port == place.port));
            });
            results[i] = DPERR_NOSESSIONS;
            // The entry is copied because the lock is released before it is used; the index leads
            // back to the place's slot in results.
            if (it != s.known.end()) targets.emplace_back(i, it->second);
        }
    }
    if (targets.empty()) return DPERR_NOSESSIONS;
    ENetAddress local{};
    if (!s.settings.localAddress.empty() && enet_address_set_host_ip(&local, s.settings.localAddress.c_str()) != 0)
        return DPERR_INVALIDPARAMS;
    ENetHost* host = CreateHost(s.settings.localAddress.empty() ? nullptr : &local, targets.size());
    if (!host) return DPERR_NOCONNECTION;
    std::map<ENetPeer*, State::Asked> asking;
    for (const auto& [place, target] : targets) {
        ENetAddress to{};
        // sin_addr is already in network order, as ENet wants its host field, but ENet's port is
        // in host order and has to be converted.
        to.host = target.address.sin_addr.s_addr;
        to.port = ntohs(target.address.sin_port);
        // Set before the request is made, so a place whose request cannot even start reports the
        // same as one that never answers.
        results[place] = DPERR_NOCONNECTION;
        if (ENetPeer* peer = enet_host_connect(host, &to, 2, 0)) asking[peer] = State::Asked{place, target.info};
    }
    if (asking.empty()) {
        enet_host_destroy(host);
        return DPERR_NOCONNECTION;
    }
    const auto asked = Clock::now();
    std::unique_lock<std::mutex> guard(s.lock);
    s.host = host;
    s.outgoing.assign(host->peerCount, Outgoing());
    s.server = nullptr;
    s.asking = std::move(asking);
    s.askedResults = results;
    s.inSession = true;
    s.fromHost = Connection();
    s.fromHost.scale = LAN_MAX_PLAYERS_LIMIT;
    // A host creates a player for each of its connection slots a second at most, and its
    // own: what it announces beyond that (kept up for as long as a host may go unheard) is
    // not believed.
    s.hostCreations = Allowance();
    s.hostCreations.perSecond = LAN_HOST_CREATIONS_PER_SECOND;
    // With the default time-out of 10000 ms this is 13 * (10 + 1) = 143 creations. The division
    // drops part seconds, which the added one makes up for.
    s.hostCreations.most = s.hostCreations.perSecond * (s.settings.peerTimeoutMs / 1000 + 1);
    s.StartService();
    // Each session hears this machine's hello once its connection is made; the first to
    // welcome it is its host. Ends too when every one asked refused or was lost.
    s.WaitFor(
        guard, [&] { return s.welcomed || s.asking.empty(); }, asked);
    results = s.askedResults;
    if (!s.welcomed) {
        // One lost or silent session is enough to make this false: two refusals and one silence
        // give DPERR_NOCONNECTION.
        const bool allRefused = std::all_of(targets.begin(), targets.end(), [&](const auto& target) {
            return results[target.first] == DPERR_CANTCREATEPLAYER;
        });
        // Shut is called without the lock, as it is in Close. The results were copied out before
        // it.
        guard.unlock();
        s.Shut();
        return allRefused ? DPERR_CANTCREATEPLAYER : DPERR_NOCONNECTION;
    }
    return DP_OK;
}

void LanSession::SetReplyWait(uint32_t ms) {
    std::lock_guard<std::mutex> guard(state->lock);
    state->replyWaitMs = ms;
}

int32_t LanSession::Close() {
    State& s = *state;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        // Closing with nothing open succeeds, so Close may be called twice. The second test
        // catches a client that is out of its session but still holds the transport.
        if (!s.inSession && !s.host) return DP_OK;
        // Let the host hear of our going before the connection drops.
        if (!s.isHost && s.server)
            for (auto& [id, player] : s.players)
                if (player.local) {
                    std::vector<uint8_t> frame{FRAME_DESTROY_REQUEST};
                    Put32(frame, id);
                    s.SendFrame(s.server, std::move(frame), true);
                }
    }
    // (Shut hands them to the transport before it lets the connection go.)
    s.Shut();
    return DP_OK;
}

// The host hands out the id itself and returns at once; a client sends a request and blocks until
// the host's reply, the loss of the host or the end of the wait. On every failure id is left at 0,
// which is no player's id.
int32_t LanSession::CreatePlayer(const std::string& name, uint32_t flags, uint32_t& id) {
    State& s = *state;
    std::unique_lock<std::mutex> guard(s.lock);
    id = 0;
    if (!s.inSession) return DPERR_NOCONNECTION;
    Player player;
    player.name = name.substr(0, LAN_NAME_MAX);
    // The name also ends at its first NUL. Without one, find returns npos and substr keeps the
    // whole name.
    player.name = player.name.substr(0, player.name.find('\0'));
    player.flags = flags;
    player.local = true;
    if (s.isHost) {
        if (s.players.size() >= s.session.maxPlayers) return DPERR_CANTCREATEPLAYER;
        player.id = s.nextId++;
        s.AddPlayer(player, false);
        s.SendToClients(State::PlayerFrame(FRAME_PLAYER_ADDED, player), true, nullptr);
        s.Wake();
        id = player.id;
        return DP_OK;
    }
    if (!s.server) return DPERR_NOCONNECTION;
    if (s.players.size() + s.creating >= LAN_MAX_PLAYERS_LIMIT) return DPERR_CANTCREATEPLAYER;
    // A host gives a machine one player, and answers no creation of a connection that has it.
    for (auto& [other, held] : s.players)
        if (held.local) return DPERR_CANTCREATEPLAYER;
    // The ticket pairs the host's reply with this request. The lock is held from here until the
    // wait, so the ticket is in awaited before a reply can be taken in, and it is taken out again
    // afterwards whether or not one came.
    uint32_t ticket = s.nextTicket++;
    std::vector<uint8_t> request{FRAME_CREATE_REQUEST};
    Put32(request, ticket);
    Put32(request, flags);
    PutName(request, player.name);
    s.SendFrame(s.server, std::move(request), true);
    s.Wake();
    ++s.creating;
    s.awaited.insert(ticket);
    bool replied = s.WaitFor(guard, [&] { return s.ticketReplies.count(ticket) || !s.server; });
    --s.creating;
    s.awaited.erase(ticket);
    // The wait also ends when the server is lost, so a true result alone does not prove that there
    // is a reply.
    if (!replied || !s.ticketReplies.count(ticket)) return DPERR_NOCONNECTION;
    player.id = s.ticketReplies[ticket];
    s.ticketReplies.erase(ticket);
    // A reply of 0 is the host's refusal.
    if (player.id == 0) return DPERR_CANTCREATEPLAYER;
    s.AddPlayer(player, false);
    id = player.id;
    return DP_OK;
}

// Only this machine's own players can be destroyed. The player is gone here at once; a client does
// not wait for the host to confirm.
int32_t LanSession::DestroyPlayer(uint32_t id) {
    State& s = *state;
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.players.find(id);
    if (it == s.players.end() || !it->second.local) return DPERR_INVALIDPLAYER;
    s.players.erase(it);
    if (s.isHost) {
        // The entry is already erased, so the notice is built from the id alone.
        s.SendToClients(State::PlayerFrame(FRAME_PLAYER_REMOVED, RemovedPlayer(id)), true, nullptr);
    } else if (s.server) {
        std::vector<uint8_t> frame{FRAME_DESTROY_REQUEST};
        Put32(frame, id);
        s.SendFrame(s.server, std::move(frame), true);
    }
    s.Wake();
    return DP_OK;
}

int32_t LanSession::EnumPlayers(uint32_t flags, std::vector<LanPlayerInfo>& players) {
    State& s = *state;
    std::lock_guard<std::mutex> guard(s.lock);
    players.clear();
    if (!s.inSession) return DPERR_NOCONNECTION;
    for (auto& [id, player] : s.players) {
        // The two flags exclude each other: with both set every player is skipped and the list
        // stays empty.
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

// A message for a player on this machine goes straight to the local queue and makes no frame. For
// the rest a client sends to its host, whoever the target is, and the host sends to the owner's
// connection or to all clients. Empty messages are allowed, with or without a data pointer.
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
        s.SendFrame(s.server, std::move(frame), reliable);
    } else if (to == 0) {
        s.SendToClients(std::move(frame), reliable, nullptr);
    } else {
        // The id was looked up above under the same lock, so the index operator cannot insert a
        // new player here.
        ENetPeer* owner = s.players[to].owner;
        // The host's first word to a joining player (the game's offer) starts its time to
        // join the match again.
        if (auto connection = s.connections.find(owner);
            connection != s.connections.end() && connection->second.hasPlayer && !connection->second.answered)
            connection->second.answered = std::max<uint64_t>(s.Now(), 1);
        s.SendFrame(owner, std::move(frame), reliable);
    }
    s.Wake();
    return DP_OK;
}

// With DPRECEIVE_TOPLAYER or DPRECEIVE_FROMPLAYER, and without DPRECEIVE_ALL, to and from are also
// inputs that select the first matching message. Any other call, flags 0 included, takes the next
// sender's turn.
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
        it = s.queue.NextFair();
    }
    // An empty queue ends up here as well, because begin() then equals end().
    if (it == s.queue.end()) return DPERR_NOMESSAGES;
    // A null buffer is a way to ask for the size. from and to are not touched: a 16-byte message
    // offered 10 bytes only sets size to 16.
    if (!buffer || size < it->bytes.size()) {
        size = it->bytes.size();
        return DPERR_BUFFERTOOSMALL;
    }
    from = it->from;
    to = it->to;
    size = it->bytes.size();
    if (size) std::memcpy(buffer, it->bytes.data(), size);
    // A peek removes nothing and uses up no sender's turn. Served reads the sender through the
    // iterator, so it has to come before Erase. Messages picked by player do not count as a turn.
    if (!(flags & DPRECEIVE_PEEK)) {
        if (fair) s.queue.Served(it->from);
        s.queue.Erase(it);
    }
    return DP_OK;
}

}  // namespace platform
