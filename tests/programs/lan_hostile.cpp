// A hostile or broken machine on the LAN, for the tests: it speaks the session's connection
// frames and discovery datagrams itself (or hosts through the session layer and dies), and
// does what no well-behaved machine does. What it saw goes to standard output, one line
// each, flushed at once, so that a test can follow it while it runs. Loopback only.
//
//   lan_hostile flood <port> <instance> <fire|junk|info> <reliable|unreliable> <count> <ms>
//       joins, creates a player and sends `count` messages to everybody over `ms`
//   lan_hostile idle <port> <instance> <connections> <ms>
//       opens the connections (every other one says hello, none creates a player) and holds
//       them; tells how many the host dropped
//   lan_hostile seats <port> <instance> <players>
//       one connection asking for that many players
//   lan_hostile answer <discovery port> <ms> <impossible|full|dead|many:<n>|relay:<port>>...
//       answers every enumeration query with the answers named, in that order (many: n
//       well-formed sessions of its own, each a different one, from another socket; relay: the
//       answer of the host that listens on that discovery port, asked then); port 0: a free one
//   lan_hostile roster <ms> [added|welcome|tickets|fragments]
//       a host of its own (discovery on a free port) that welcomes a joiner and answers its
//       player creation, then: adds thirteen players (added, the default); announces eight
//       players and welcomes with eight more (welcome); answers creations nobody asked for, each with a
//       fresh ticket (tickets); parks two unfinished fragmented packets (fragments); creates
//       and destroys players in turn 1500 times at once, and 1.5 s later creates one more
//       (notices)
//   lan_hostile roster <ms> silent:<discovery port>
//       names eight sessions of its own first in every answer and then passes on, from a
//       socket of its own, the answer of the host that listens on that discovery port; it
//       welcomes a joiner of any of the eight and answers its player creation, and then
//       never says anything
//   lan_hostile machines <count> <ms> <discovery port> [fragments|hush]
//       that many machines of their own (each its own socket and session) named first in
//       every answer, then the answer of the host that listens on that discovery port; each
//       welcomes a joiner and answers its player creation (and parks two unfinished
//       fragmented packets on it: fragments), and then never says anything; hush: the first
//       asking socket heard after every machine has welcomed a joiner hears only the
//       machines, never the host
//   lan_hostile rotate <port> <instance> <ms>
//       joins and, over `ms`, sends 256 shots to everybody, destroys its player, creates
//       another and repeats; tells how many players it made
//   lan_hostile churn <port> <instance> <pairs>
//       joins and creates and destroys its player that many times, in bursts that do not
//       wait for the host's answers; tells how many it made
//   lan_hostile reconnect <port> <instance> <times>
//       joins with a player, leaves and joins again at once, that many times; tells how many
//       players it made
//   lan_hostile hellos <port> <instance> <per second> <ms>
//       joins with a player and says hello again that many times a second (unreliably, within
//       the budget), acknowledging what the host sends only once a second; tells whether the
//       connection lasted
//   lan_hostile pending <port> <connections> <ms>
//       asks for that many connections, each from a port of its own, and never completes
//       their handshakes; holds them
//   lan_hostile crowd <port> <instance> <pending> <idle> <ms>
//       from one address, asks for `pending` connections and never completes their handshakes
//       (asking again from new ports every 200 ms), and holds `idle` connections that say
//       hello and never create a player, each asked for again the moment it is dropped or
//       refused; tells the most connections it held at once
//   lan_hostile fragments <port> <instance> <connections> <ms>
//       joins with that many connections, each leaving two fragmented packets of the
//       largest size unfinished; holds them
//   lan_hostile host <discovery port> <game type|silent>
//       hosts through the session layer as the game's host and answers join, info and
//       spawn requests (`silent`: none); tells its session's port and instance; runs until
//       killed
//   lan_hostile queries <discovery port> <ms>
//       sends enumeration queries as fast as it can and counts the answers
//
// <instance> is the session's instance GUID as 32 hexadecimal digits. TAVRINEL_LAN_LOCAL in
// the environment is the address its connections and queries speak from; with a '+' after
// it, a mode of several connections gives each the next address.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <enet/protocol.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "game/net_messages.h"
#include "game/net_session.h"
#include "platform/lan_session.h"

namespace {

using Clock = std::chrono::steady_clock;

// The session's wire, as a peer must speak it.
constexpr uint8_t HELLO = 1, WELCOME = 2, CREATE_REQUEST = 4, CREATE_REPLY = 5, PLAYER_ADDED = 6, DESTROY_REQUEST = 7,
                  PLAYER_REMOVED = 8, DATA = 9;
constexpr uint32_t QUERY_MAGIC = 0x514C5654, ANSWER_MAGIC = 0x414C5654, WIRE_VERSION = 1;

void Say(const char* format, auto... values) {
    std::printf(format, values...);
    std::printf("\n");
    std::fflush(stdout);
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool ParseGuid(const char* text, platform::Guid& guid) {
    if (std::strlen(text) != 32) return false;
    for (int i = 0; i < 16; ++i) {
        unsigned value = 0;
        if (std::sscanf(text + 2 * i, "%2x", &value) != 1) return false;
        guid.bytes[i] = uint8_t(value);
    }
    return true;
}

int Ms(Clock::time_point since) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

void Send(ENetPeer* peer, const std::vector<uint8_t>& frame, bool reliable) {
    ENetPacket* packet = enet_packet_create(frame.data(), frame.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (enet_peer_send(peer, reliable ? 0 : 1, packet) != 0) enet_packet_destroy(packet);
}

std::vector<uint8_t> Hello(const platform::Guid& instance) {
    std::vector<uint8_t> frame(17, HELLO);
    std::memcpy(frame.data() + 1, instance.bytes, 16);
    return frame;
}

std::vector<uint8_t> CreateRequest(uint32_t ticket) {
    std::vector<uint8_t> frame{CREATE_REQUEST};
    Put32(frame, ticket);
    Put32(frame, 0);
    const std::string name = "hostile";
    frame.push_back(uint8_t(name.size()));
    frame.insert(frame.end(), name.begin(), name.end());
    return frame;
}

// Services `host` until a frame of the kind arrives on any connection (or the wait ends).
std::vector<uint8_t> NextFrame(ENetHost* host, int ms, uint8_t kind) {
    auto start = Clock::now();
    ENetEvent event;
    while (Ms(start) < ms) {
        if (enet_host_service(host, &event, 5) <= 0 || event.type != ENET_EVENT_TYPE_RECEIVE) continue;
        std::vector<uint8_t> bytes(event.packet->data, event.packet->data + event.packet->dataLength);
        enet_packet_destroy(event.packet);
        if (!bytes.empty() && bytes[0] == kind) return bytes;
    }
    return {};
}

ENetPeer* Connect(ENetHost* host, uint16_t port) {
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    return enet_host_connect(host, &address, 2, 0);
}

// The address the machine's connection `i` speaks from (null: the system's choice):
// TAVRINEL_LAN_LOCAL, or with a '+' after it, that address for the first connection and the
// ones after it for the others, each connection from an address of its own.
const ENetAddress* LocalFor(int i, ENetAddress& address) {
    const char* local = std::getenv("TAVRINEL_LAN_LOCAL");
    if (!local || !*local) return nullptr;
    std::string text = local;
    bool spread = text.back() == '+';
    if (spread) text.pop_back();
    address = ENetAddress{};
    if (enet_address_set_host_ip(&address, text.c_str()) != 0) return nullptr;
    if (spread) address.host = htonl(ntohl(address.host) + uint32_t(i));
    return &address;
}
bool Spread() {
    const char* local = std::getenv("TAVRINEL_LAN_LOCAL");
    return local && *local && local[std::strlen(local) - 1] == '+';
}
// An ENet host for `peers` connections, speaking from connection `i`'s address.
ENetHost* Machine(size_t peers, int i = 0) {
    ENetAddress address;
    return enet_host_create(LocalFor(i, address), peers, 2, 0, 0);
}
// A UDP socket that asks from the machine's address.
int AskingSocket() {
    int sock = socket(AF_INET, SOCK_DGRAM, 0);
    ENetAddress local;
    if (sock >= 0 && LocalFor(0, local)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = local.host;
        bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    return sock;
}

// The connections of one run: all on one ENet host (one socket, one address) or, with the
// addresses spread, each on a host of its own.
struct Connections {
    std::vector<ENetHost*> hosts;
    std::vector<ENetPeer*> peers;
    Connections(uint16_t port, int count) {
        if (!Spread()) hosts.push_back(Machine(size_t(count)));
        for (int i = 0; i < count; ++i) {
            if (Spread()) hosts.push_back(Machine(1, i));
            peers.push_back(Connect(HostOf(size_t(i)), port));
        }
    }
    ~Connections() {
        for (ENetHost* host : hosts) enet_host_destroy(host);
    }
    ENetHost* HostOf(size_t i) const { return hosts.size() == 1 ? hosts[0] : hosts[i]; }
    size_t IndexOf(const ENetPeer* peer) const {
        return size_t(std::find(peers.begin(), peers.end(), peer) - peers.begin());
    }
    // The next event of any of them (false: none within the wait).
    bool Next(ENetEvent& event, int ms) {
        auto start = Clock::now();
        do {
            for (ENetHost* host : hosts)
                if (enet_host_service(host, &event, 0) > 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (Ms(start) < ms);
        return false;
    }
};

// One connection that joined and holds a player: its id (0 when refused).
uint32_t JoinWithPlayer(ENetHost* host, ENetPeer* peer, const platform::Guid& instance) {
    ENetEvent event;
    auto start = Clock::now();
    while (peer->state != ENET_PEER_STATE_CONNECTED && Ms(start) < 5000) enet_host_service(host, &event, 5);
    if (peer->state != ENET_PEER_STATE_CONNECTED) return 0;
    Send(peer, Hello(instance), true);
    enet_host_flush(host);
    if (NextFrame(host, 5000, WELCOME).empty()) return 0;
    Send(peer, CreateRequest(1), true);
    enet_host_flush(host);
    std::vector<uint8_t> reply = NextFrame(host, 5000, CREATE_REPLY);
    return reply.size() == 9 ? Get32(reply.data() + 5) : 0;
}

// JoinWithPlayer, telling the player's id (0: refused).
uint32_t JoinAndSay(ENetHost* host, ENetPeer* peer, const platform::Guid& instance) {
    uint32_t id = JoinWithPlayer(host, peer, instance);
    Say("PLAYER %u", id);
    return id;
}

int Flood(uint16_t port, const platform::Guid& instance, const std::string& what, bool reliable, int count, int ms) {
    ENetHost* host = Machine(1);
    ENetPeer* peer = Connect(host, port);
    uint32_t id = JoinAndSay(host, peer, instance);
    if (id == 0) return 1;
    std::vector<uint8_t> payload;
    if (what == "junk") {
        payload.assign(4096, 0x5A);
        std::memcpy(payload.data(), &id, 4);
        payload[4] = 0x77;
    } else {
        payload.resize(NET_HEADER_SIZE);
        EncodeHeader(payload.data(), id, what == "info" ? MSG_INFO_REQUEST : MSG_FIRE);
    }
    std::vector<uint8_t> frame{DATA};
    Put32(frame, id);
    Put32(frame, 0);
    frame.insert(frame.end(), payload.begin(), payload.end());
    auto start = Clock::now();
    ENetEvent event;
    for (int sent = 0; sent < count;) {
        // Evenly over the time given: as many as are due now.
        int due = int(int64_t(count) * std::min(Ms(start), ms) / std::max(ms, 1)) + 1;
        for (; sent < due && sent < count; ++sent) Send(peer, frame, reliable);
        while (enet_host_service(host, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        enet_host_flush(host);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Say("SENT %d", count);
    enet_peer_disconnect_now(peer, 0);
    enet_host_destroy(host);
    return 0;
}

int Idle(uint16_t port, const platform::Guid& instance, int connections, int ms) {
    Connections all(port, connections);
    std::vector<bool> connected(size_t(connections), false), dropped(size_t(connections), false);
    int up = 0, down = 0;
    auto start = Clock::now();
    ENetEvent event;
    while (Ms(start) < ms) {
        if (!all.Next(event, 5)) continue;
        size_t i = all.IndexOf(event.peer);
        if (event.type == ENET_EVENT_TYPE_CONNECT && !connected[i]) {
            connected[i] = true;
            if (i % 2 == 0) Send(event.peer, Hello(instance), true);
            if (++up == connections) Say("CONNECTED %d", up);
        } else if (event.type == ENET_EVENT_TYPE_DISCONNECT && connected[i] && !dropped[i]) {
            dropped[i] = true;
            Say("DROPPED %d AT %d", ++down, Ms(start));
        } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
            enet_packet_destroy(event.packet);
        }
    }
    Say("HELD %d DROPPED %d", up, down);
    return 0;
}

// A machine of one connection, made to the session on `port`.
struct Connection {
    ENetHost* host;
    ENetPeer* peer;
};
Connection ConnectAlone(uint16_t port) {
    ENetHost* host = Machine(1);
    return {host, Connect(host, port)};
}

int Seats(uint16_t port, const platform::Guid& instance, int players) {
    auto [host, peer] = ConnectAlone(port);
    uint32_t first = JoinWithPlayer(host, peer, instance);
    int got = first != 0;
    for (int i = 1; i < players; ++i) {
        Send(peer, CreateRequest(uint32_t(i + 1)), true);
        enet_host_flush(host);
        std::vector<uint8_t> reply = NextFrame(host, 3000, CREATE_REPLY);
        if (reply.size() == 9) got += Get32(reply.data() + 5) != 0;
    }
    Say("GOT %d", got);
    enet_host_destroy(host);
    return 0;
}

// Two packets of the largest size ENet takes by default, each left one fragment short:
// one byte on every 4 KiB page, so that little traffic makes the receiver keep whole pages.
// Raw commands on the connection's own socket, numbered after what the connection sent.
constexpr uint32_t PARKED_PACKET = 32u << 20, PARKED_PAGE = 4096;
size_t ParkFragments(ENetHost* host, ENetPeer* peer) {
    ENetAddress to = peer->address;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = to.host;
    address.sin_port = htons(to.port);
    const uint16_t header =
        uint16_t(peer->outgoingPeerID | peer->outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT);
    const uint32_t count = PARKED_PACKET / PARKED_PAGE;
    size_t sent = 0;
    for (uint16_t packet = 1; packet <= 2; ++packet) {
        const uint16_t start = uint16_t(peer->channels[0].outgoingReliableSequenceNumber + packet);
        std::vector<uint8_t> datagram;
        auto flush = [&] {
            if (datagram.size() <= 4) return;
            sent += size_t(sendto(host->socket, datagram.data(), datagram.size(), 0,
                                  reinterpret_cast<sockaddr*>(&address), sizeof address));
            datagram.clear();
        };
        for (uint32_t fragment = 0; fragment + 1 < count; ++fragment) {
            if (datagram.empty()) {
                // With a sent time, as a command to be acknowledged must have.
                uint16_t words[2] = {ENET_HOST_TO_NET_16(uint16_t(header | ENET_PROTOCOL_HEADER_FLAG_SENT_TIME)),
                                     ENET_HOST_TO_NET_16(uint16_t(enet_time_get()))};
                const auto* bytes = reinterpret_cast<const uint8_t*>(words);
                datagram.insert(datagram.end(), bytes, bytes + sizeof words);
            }
            ENetProtocolSendFragment command{};
            command.header.command =
                uint8_t(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT) | uint8_t(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE);
            command.header.channelID = 0;
            command.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(start);
            command.startSequenceNumber = ENET_HOST_TO_NET_16(start);
            command.dataLength = ENET_HOST_TO_NET_16(1);
            command.fragmentCount = ENET_HOST_TO_NET_32(count);
            command.fragmentNumber = ENET_HOST_TO_NET_32(fragment);
            command.totalLength = ENET_HOST_TO_NET_32(PARKED_PACKET);
            command.fragmentOffset = ENET_HOST_TO_NET_32(fragment * PARKED_PAGE);
            const auto* bytes = reinterpret_cast<const uint8_t*>(&command);
            datagram.insert(datagram.end(), bytes, bytes + sizeof command);
            datagram.push_back(0x46);
            if (datagram.size() + sizeof command + 1 > 1200 ||
                (fragment + 1) % ENET_PROTOCOL_MAXIMUM_PACKET_COMMANDS == 0)
                flush();
            if (fragment % 512 == 0) {
                // Let the receiver keep up with its socket.
                ENetEvent event;
                while (enet_host_service(host, &event, 0) > 0)
                    if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        flush();
    }
    return sent;
}

// Keeps the connections serviced (acknowledging what comes) for `ms`; how many are still up.
int Hold(ENetHost* host, int ms) {
    auto start = Clock::now();
    ENetEvent event;
    while (Ms(start) < ms)
        if (enet_host_service(host, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
    int up = 0;
    for (size_t i = 0; i < host->peerCount; ++i) up += host->peers[i].state == ENET_PEER_STATE_CONNECTED;
    return up;
}

// Destroys the connection's player `id` and asks for a new one: its id (0: refused or no
// answer).
uint32_t Recreate(ENetHost* host, ENetPeer* peer, uint32_t id, uint32_t ticket) {
    std::vector<uint8_t> destroy{DESTROY_REQUEST};
    Put32(destroy, id);
    Send(peer, destroy, true);
    Send(peer, CreateRequest(ticket), true);
    enet_host_flush(host);
    std::vector<uint8_t> reply = NextFrame(host, 3000, CREATE_REPLY);
    return reply.size() == 9 ? Get32(reply.data() + 5) : 0;
}

// 256 shots from each player before it is replaced, for `ms`.
int Rotate(uint16_t port, const platform::Guid& instance, int ms) {
    ENetHost* host = Machine(1);
    ENetPeer* peer = Connect(host, port);
    uint32_t id = JoinAndSay(host, peer, instance);
    if (id == 0) return 1;
    auto start = Clock::now();
    int made = 1;
    for (uint32_t ticket = 2; Ms(start) < ms; ++ticket) {
        if (id == 0) {
            // Refused: ask again a little later.
            Send(peer, CreateRequest(ticket), true);
            enet_host_flush(host);
            std::vector<uint8_t> reply = NextFrame(host, 200, CREATE_REPLY);
            id = reply.size() == 9 ? Get32(reply.data() + 5) : 0;
            made += id != 0;
            continue;
        }
        std::vector<uint8_t> frame{DATA};
        Put32(frame, id);
        Put32(frame, 0);
        frame.resize(frame.size() + NET_HEADER_SIZE);
        EncodeHeader(frame.data() + 9, id, MSG_FIRE);
        for (int i = 0; i < 256; ++i) Send(peer, frame, false);
        id = Recreate(host, peer, id, ticket);
        made += id != 0;
    }
    Say("MADE %d", made);
    Hold(host, 300);
    enet_peer_disconnect_now(peer, 0);
    enet_host_destroy(host);
    return 0;
}

// Creates and destroys its player `pairs` times in bursts of 100 without waiting for the
// replies: the host numbers players one after the other, so the next id is known (while
// another machine makes players too, a guess goes wrong now and then; the next reply
// corrects it).
int Churn(uint16_t port, const platform::Guid& instance, int pairs) {
    auto [host, peer] = ConnectAlone(port);
    uint32_t id = JoinAndSay(host, peer, instance);
    if (id == 0) return 1;
    int made = 1;
    uint32_t ticket = 2;
    for (int sent = 0; sent < pairs && peer->state == ENET_PEER_STATE_CONNECTED;) {
        for (int burst = 0; burst < 100 && sent < pairs; ++burst, ++sent) {
            std::vector<uint8_t> destroy{DESTROY_REQUEST};
            Put32(destroy, id++);
            Send(peer, destroy, true);
            Send(peer, CreateRequest(ticket++), true);
        }
        enet_host_flush(host);
        // The replies, within the budget of guaranteed frames.
        auto start = Clock::now();
        ENetEvent event;
        while (Ms(start) < 400)
            if (enet_host_service(host, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE) {
                if (event.packet->dataLength == 9 && event.packet->data[0] == CREATE_REPLY) {
                    uint32_t got = Get32(event.packet->data + 5);
                    made += got != 0;
                    if (got != 0) id = got;
                }
                enet_packet_destroy(event.packet);
            }
    }
    Say("MADE %d", made);
    enet_peer_disconnect_now(peer, 0);
    enet_host_destroy(host);
    return 0;
}

// Joins with a player, leaves and joins again at once, `times` over; tells how many players
// it made.
int Reconnect(uint16_t port, const platform::Guid& instance, int times) {
    int made = 0;
    for (int i = 0; i < times; ++i) {
        ENetHost* host = enet_host_create(nullptr, 1, 2, 0, 0);
        ENetPeer* peer = Connect(host, port);
        made += JoinWithPlayer(host, peer, instance) != 0;
        enet_peer_disconnect_now(peer, 0);
        enet_host_destroy(host);
        // Long enough for the host to let the slot go, so that the next connection takes it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Say("MADE %d", made);
    return 0;
}

int Hellos(uint16_t port, const platform::Guid& instance, int perSecond, int ms) {
    ENetHost* host = Machine(1);
    ENetPeer* peer = Connect(host, port);
    uint32_t id = JoinAndSay(host, peer, instance);
    if (id == 0) return 1;
    auto start = Clock::now(), serviced = Clock::now();
    ENetEvent event;
    for (int sent = 0; Ms(start) < ms && peer->state == ENET_PEER_STATE_CONNECTED;) {
        int due = int(int64_t(perSecond) * Ms(start) / 1000);
        for (; sent < due; ++sent) Send(peer, Hello(instance), false);
        // Only sent: what arrives waits in the socket, unacknowledged.
        enet_host_flush(host);
        if (Ms(serviced) >= 1000) {
            while (enet_host_service(host, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            serviced = Clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    while (enet_host_service(host, &event, 0) > 0)
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    Say("LASTED %d", peer->state == ENET_PEER_STATE_CONNECTED ? 1 : 0);
    enet_host_destroy(host);
    return 0;
}

int Pending(uint16_t port, int connections, int ms) {
    std::vector<ENetHost*> hosts;
    for (int i = 0; i < connections; ++i) {
        ENetHost* host = Machine(1, i);
        if (!host) break;
        Connect(host, port);
        // The request goes out; the host's answer is never acknowledged.
        enet_host_flush(host);
        hosts.push_back(host);
    }
    Say("ASKED %zu", hosts.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    for (ENetHost* host : hosts) enet_host_destroy(host);
    return 0;
}

int Crowd(uint16_t port, const platform::Guid& instance, int pending, int idle, int ms) {
    ENetHost* held = Machine(size_t(idle));
    // A connection the host does not take is given up soon and asked for again.
    auto connect = [&] { enet_peer_timeout(Connect(held, port), 0, 500, 1000); };
    for (int i = 0; i < idle; ++i) connect();
    std::vector<ENetHost*> asking;
    auto ask = [&] {
        for (ENetHost* host : asking) enet_host_destroy(host);
        asking.clear();
        for (int i = 0; i < pending; ++i)
            if (ENetHost* host = Machine(1)) {
                Connect(host, port);
                enet_host_flush(host);
                asking.push_back(host);
            }
    };
    ask();
    Say("CROWDING %d", pending + idle);
    auto start = Clock::now(), asked = start;
    int most = 0, dropped = 0;
    ENetEvent event;
    while (Ms(start) < ms) {
        if (Ms(asked) >= 200) {
            ask();
            asked = Clock::now();
        }
        while (enet_host_service(held, &event, 1) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) {
                Send(event.peer, Hello(instance), true);
            } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                ++dropped;
                connect();
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                enet_packet_destroy(event.packet);
            }
        }
        int up = 0;
        for (size_t i = 0; i < held->peerCount; ++i) up += held->peers[i].state == ENET_PEER_STATE_CONNECTED;
        most = std::max(most, up);
    }
    Say("MOST %d DROPPED %d", most, dropped);
    for (ENetHost* host : asking) enet_host_destroy(host);
    enet_host_destroy(held);
    return 0;
}

int Fragments(uint16_t port, const platform::Guid& instance, int connections, int ms) {
    Connections all(port, connections);
    ENetEvent event;
    auto start = Clock::now();
    int joined = 0;
    for (size_t i = 0; i < all.peers.size(); ++i) {
        ENetPeer* peer = all.peers[i];
        ENetHost* host = all.HostOf(i);
        while (peer->state != ENET_PEER_STATE_CONNECTED && Ms(start) < 5000) all.Next(event, 5);
        if (peer->state != ENET_PEER_STATE_CONNECTED) continue;
        Send(peer, Hello(instance), true);
        enet_host_flush(host);
        joined += !NextFrame(host, 3000, WELCOME).empty();
    }
    Say("JOINED %d", joined);
    size_t sent = 0;
    for (size_t i = 0; i < all.peers.size(); ++i)
        if (all.peers[i]->state == ENET_PEER_STATE_CONNECTED) sent += ParkFragments(all.HostOf(i), all.peers[i]);
    Say("PARKED %zu BYTES", sent);
    int held = 0;
    for (ENetHost* host : all.hosts) held += Hold(host, ms / int(all.hosts.size()));
    Say("HELD %d", held);
    return 0;
}

int DiscoverySocket(uint16_t port) {
    int sock = socket(AF_INET, SOCK_DGRAM, 0);
    int yes = 1;
    // Shared with the hosts on a port asked for; any free one is one nobody holds.
    if (port != 0) setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
    return sock;
}

uint16_t BoundPort(int sock) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

std::vector<uint8_t> Answer(const platform::Guid& instance, uint32_t maxPlayers, uint32_t players, uint16_t port,
                            const std::string& name, size_t nameLength, size_t trailing = 0) {
    std::vector<uint8_t> answer;
    Put32(answer, ANSWER_MAGIC);
    Put32(answer, WIRE_VERSION);
    answer.insert(answer.end(), instance.bytes, instance.bytes + 16);
    answer.insert(answer.end(), DABBER_APPLICATION_GUID.bytes, DABBER_APPLICATION_GUID.bytes + 16);
    Put32(answer, 0);
    Put32(answer, maxPlayers);
    Put32(answer, players);
    answer.push_back(uint8_t(port));
    answer.push_back(uint8_t(port >> 8));
    answer.push_back(0);
    answer.push_back(0);
    answer.push_back(uint8_t(nameLength));
    answer.insert(answer.end(), name.begin(), name.end());
    answer.resize(answer.size() + trailing, 'x');
    return answer;
}

platform::Guid Numbered(uint8_t n) {
    platform::Guid guid;
    guid.bytes[0] = 0xEE;
    guid.bytes[15] = n;
    return guid;
}

int AnswerQueries(uint16_t discoveryPort, int ms, const std::vector<std::string>& kinds) {
    int sock = DiscoverySocket(discoveryPort);
    if (sock < 0) return 1;
    // A port nobody serves, for a session that is never there.
    int deadSock = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    bind(deadSock, reinterpret_cast<sockaddr*>(&any), sizeof any);
    uint16_t deadPort = BoundPort(deadSock);
    close(deadSock);
    std::vector<std::vector<uint8_t>> answers, many;
    uint16_t relayPort = 0;
    for (const std::string& kind : kinds) {
        if (kind.rfind("relay:", 0) == 0) relayPort = uint16_t(std::atoi(kind.c_str() + 6));
        if (kind == "impossible") {
            std::string longName(255, 'N');
            answers.push_back(Answer(Numbered(1), 8, 4294967295u, 1, longName, 255));  // more players than seats
            answers.push_back(Answer(Numbered(2), 0, 0, 40000, "none", 4));            // no seats
            answers.push_back(Answer(Numbered(3), 1000, 1, 40000, "many", 4));         // more seats than a session
            answers.push_back(Answer(Numbered(4), 8, 1, 0, "noport", 6));              // no port
            answers.push_back(Answer(Numbered(5), 8, 1, 40000, std::string("ze\0ro", 5), 5));
            answers.push_back(Answer(Numbered(6), 8, 1, 40000, "tail", 4, 9));  // bytes after the name
        } else if (kind == "full") {
            answers.push_back(Answer(Numbered(7), 8, 8, 40000, "Dabber Session", 14));
        } else if (kind == "dead") {
            answers.push_back(Answer(Numbered(8), 8, 1, deadPort, "Dabber Session", 14));
        } else if (kind.rfind("many:", 0) == 0) {
            for (uint32_t n = 0, count = uint32_t(std::atoi(kind.c_str() + 5)); n < count; ++n) {
                platform::Guid instance = Numbered(0);
                std::memcpy(instance.bytes + 8, &n, sizeof n);
                many.push_back(Answer(instance, 8, 1, deadPort, "Dabber Session", 14));
            }
        }
    }
    // The many come from a socket of their own, as another machine's would.
    int manySock = many.empty() ? -1 : AskingSocket();
    Say("DISCOVERY %u", unsigned(BoundPort(sock)));
    Say("ANSWERING %zu", answers.size() + many.size());
    auto start = Clock::now();
    int answered = 0;
    while (Ms(start) < ms) {
        pollfd fd{sock, POLLIN, 0};
        if (poll(&fd, 1, 20) <= 0) continue;
        uint8_t query[64];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ssize_t got = recvfrom(sock, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (got != 24 || Get32(query) != QUERY_MAGIC) continue;
        for (const auto& answer : answers)
            sendto(sock, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
        // Fifty to a millisecond, so that the asker's socket can keep up.
        for (size_t i = 0; i < many.size(); ++i) {
            sendto(manySock, many[i].data(), many[i].size(), 0, reinterpret_cast<sockaddr*>(&from), length);
            if (i % 50 == 49) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (relayPort) {
            int ask = AskingSocket();
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(relayPort);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            sendto(ask, query, size_t(got), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            pollfd wait{ask, POLLIN, 0};
            uint8_t real[600];
            ssize_t size = poll(&wait, 1, 300) > 0 ? recv(ask, real, sizeof real, 0) : -1;
            if (size > 0) sendto(sock, real, size_t(size), 0, reinterpret_cast<sockaddr*>(&from), length);
            close(ask);
        }
        ++answered;
    }
    Say("ANSWERED %d", answered);
    if (manySock >= 0) close(manySock);
    close(sock);
    return 0;
}

int Roster(int ms, const std::string& kind) {
    int sock = DiscoverySocket(0);
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    ENetHost* host = enet_host_create(&address, 4, 2, 0, 0);
    std::vector<std::vector<uint8_t>> answers{Answer(Numbered(9), 8, 1, host->address.port, "Dabber Session", 14)};
    // silent: eight sessions, and the real host's answer from another socket.
    int relay = -1;
    sockaddr_in real{}, asker{};
    socklen_t askerLength = 0;
    if (kind.rfind("silent:", 0) == 0) {
        for (uint8_t n = 1; n < 8; ++n)
            answers.push_back(Answer(Numbered(uint8_t(20 + n)), 8, 1, host->address.port, "Dabber Session", 14));
        relay = socket(AF_INET, SOCK_DGRAM, 0);
        real.sin_family = AF_INET;
        real.sin_port = htons(uint16_t(std::atoi(kind.c_str() + 7)));
        real.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    Say("DISCOVERY %u", unsigned(BoundPort(sock)));
    auto player = [](uint8_t frameKind, uint32_t id) {
        std::vector<uint8_t> frame{frameKind};
        Put32(frame, id);
        Put32(frame, 0);
        frame.push_back(0);
        frame.push_back(1);
        frame.push_back('p');
        return frame;
    };
    auto start = Clock::now();
    int added = 0;
    ENetPeer* joiner = nullptr;
    uint32_t ticket = 1000;
    while (Ms(start) < ms) {
        uint8_t query[64];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        if (recvfrom(sock, query, sizeof query, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length) == 24) {
            for (const auto& answer : answers)
                sendto(sock, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
            if (relay >= 0) {
                asker = from;
                askerLength = length;
                sendto(relay, query, 24, 0, reinterpret_cast<sockaddr*>(&real), sizeof real);
            }
        }
        uint8_t passed[600];
        ssize_t got = relay >= 0 ? recv(relay, passed, sizeof passed, MSG_DONTWAIT) : -1;
        if (got > 0) sendto(relay, passed, size_t(got), 0, reinterpret_cast<sockaddr*>(&asker), askerLength);
        if (joiner && kind == "tickets" && joiner->state == ENET_PEER_STATE_CONNECTED) {
            // Replies to creations nobody asked for, as fast as the connection takes them.
            for (int i = 0; i < 200; ++i, ++added) {
                std::vector<uint8_t> reply{CREATE_REPLY};
                Put32(reply, ticket++);
                Put32(reply, 7);
                Send(joiner, reply, false);
            }
            enet_host_flush(host);
        }
        ENetEvent event;
        if (enet_host_service(host, &event, joiner && kind == "tickets" ? 1 : 5) <= 0 ||
            event.type != ENET_EVENT_TYPE_RECEIVE)
            continue;
        std::vector<uint8_t> frame(event.packet->data, event.packet->data + event.packet->dataLength);
        enet_packet_destroy(event.packet);
        if (frame.empty()) continue;
        if (frame[0] == HELLO) {
            std::vector<uint8_t> welcome{WELCOME};
            if (kind == "welcome") {
                // A full session's players announced before the welcome, and a full session's
                // players more in it.
                for (uint32_t id = 300; id < 308; ++id, ++added) Send(event.peer, player(PLAYER_ADDED, id), true);
                Put32(welcome, 8);
                for (uint32_t id = 200; id < 208; ++id, ++added) {
                    std::vector<uint8_t> listed = player(WELCOME, id);
                    welcome.insert(welcome.end(), listed.begin() + 1, listed.end());
                }
            } else {
                Put32(welcome, 0);
            }
            Send(event.peer, welcome, true);
        } else if (frame[0] == CREATE_REQUEST && frame.size() >= 5) {
            std::vector<uint8_t> reply{CREATE_REPLY};
            Put32(reply, Get32(frame.data() + 1));
            Put32(reply, 1);
            Send(event.peer, reply, true);
            enet_host_flush(host);
            joiner = event.peer;
            if (kind == "added") {
                // More players than any session has seats.
                for (uint32_t id = 100; id < 113; ++id, ++added) Send(event.peer, player(PLAYER_ADDED, id), true);
            } else if (kind == "fragments") {
                Say("PARKED %zu BYTES", ParkFragments(host, event.peer));
            } else if (kind == "notices") {
                // Players created and destroyed in turn, far faster than a host makes them.
                for (uint32_t id = 500; id < 2000; ++id, ++added) {
                    Send(event.peer, player(PLAYER_ADDED, id), true);
                    std::vector<uint8_t> removed{PLAYER_REMOVED};
                    Put32(removed, id);
                    Send(event.peer, removed, true);
                }
            }
            Say("ADDED %d", added);
            if (kind == "notices") {
                enet_host_flush(host);
                Hold(host, 1500);
                Send(event.peer, player(PLAYER_ADDED, 2000), true);
                Say("LATE 2000");
            }
        }
        enet_host_flush(host);
    }
    Say("SENT %d", added);
    enet_host_destroy(host);
    if (relay >= 0) close(relay);
    close(sock);
    return 0;
}

// `count` machines of their own, each answering from a socket of its own with a session of
// its own (its own port too), heard of before the real host in every answer: each welcomes a
// joiner and answers its player creation, and then never says anything. `hush`: the first
// asking socket heard once every machine has welcomed a joiner is not passed to the host.
int Machines(int count, int ms, uint16_t realDiscovery, const std::string& kind) {
    const bool fragments = kind == "fragments", hush = kind == "hush";
    int front = DiscoverySocket(0);
    int relay = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in real{};
    real.sin_family = AF_INET;
    real.sin_port = htons(realDiscovery);
    real.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    struct Fake {
        int sock = -1;
        ENetHost* host = nullptr;
        std::vector<uint8_t> answer;
    };
    std::vector<Fake> fakes(size_t(std::max(count, 0)));
    for (size_t i = 0; i < fakes.size(); ++i) {
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        fakes[i].host = enet_host_create(&address, 4, 2, 0, 0);
        fakes[i].sock = DiscoverySocket(0);
        if (!fakes[i].host || fakes[i].sock < 0) return 1;
        fakes[i].answer = Answer(Numbered(uint8_t(40 + i)), 8, 1, fakes[i].host->address.port, "Dabber Session", 14);
    }
    Say("DISCOVERY %u", unsigned(BoundPort(front)));
    sockaddr_in asker{}, hushed{};
    socklen_t askerLength = 0;
    auto start = Clock::now();
    int welcomed = 0;
    std::vector<bool> hasWelcomed(fakes.size(), false);
    bool hushing = false;
    while (Ms(start) < ms) {
        uint8_t query[64];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        if (recvfrom(front, query, sizeof query, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length) == 24) {
            for (const Fake& fake : fakes)
                sendto(fake.sock, fake.answer.data(), fake.answer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                       length);
            if (hush && !hushing && std::find(hasWelcomed.begin(), hasWelcomed.end(), false) == hasWelcomed.end()) {
                hushing = true;
                hushed = from;
                Say("HUSHED %u AT %d", unsigned(ntohs(from.sin_port)), Ms(start));
            }
            if (!hushing || from.sin_addr.s_addr != hushed.sin_addr.s_addr || from.sin_port != hushed.sin_port) {
                asker = from;
                askerLength = length;
                sendto(relay, query, 24, 0, reinterpret_cast<sockaddr*>(&real), sizeof real);
            }
        }
        uint8_t passed[600];
        ssize_t got = recv(relay, passed, sizeof passed, MSG_DONTWAIT);
        if (got > 0) sendto(relay, passed, size_t(got), 0, reinterpret_cast<sockaddr*>(&asker), askerLength);
        bool busy = false;
        for (size_t i = 0; i < fakes.size(); ++i) {
            ENetEvent event;
            while (enet_host_service(fakes[i].host, &event, 0) > 0) {
                busy = true;
                if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
                // What is needed of the frame is read before the packet goes.
                const size_t size = event.packet->dataLength;
                const uint8_t type = size > 0 ? event.packet->data[0] : 0;
                const uint32_t ticket = size >= 5 ? Get32(event.packet->data + 1) : 0;
                enet_packet_destroy(event.packet);
                if (size == 0) continue;
                if (type == HELLO) {
                    std::vector<uint8_t> welcome{WELCOME};
                    Put32(welcome, 0);
                    Send(event.peer, welcome, true);
                    Say("WELCOMED %zu AT %d", i, Ms(start));
                    ++welcomed;
                    hasWelcomed[i] = true;
                } else if (type == CREATE_REQUEST && size >= 5) {
                    std::vector<uint8_t> reply{CREATE_REPLY};
                    Put32(reply, ticket);
                    Put32(reply, 1);
                    Send(event.peer, reply, true);
                    enet_host_flush(fakes[i].host);
                    if (fragments) ParkFragments(fakes[i].host, event.peer);
                }
                enet_host_flush(fakes[i].host);
            }
        }
        if (!busy) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Say("WELCOMES %d", welcomed);
    for (Fake& fake : fakes) {
        enet_host_destroy(fake.host);
        close(fake.sock);
    }
    close(relay);
    close(front);
    return 0;
}

// The game's host as the session layer makes it, answering what a joining client asks; a
// test kills it to see its clients notice.
int Host(uint16_t discoveryPort, const std::string& gameType) {
    platform::LanSettings settings;
    settings.discoveryPort = discoveryPort;
    platform::LanSession session(settings);
    session.SetMessageFilter(IsWellFormedNetMessage);
    uint32_t id = 0;
    if (session.Host("Dabber Session", DABBER_APPLICATION_GUID, 0, 8) != platform::DP_OK ||
        session.CreatePlayer("hostile", 0, id) != platform::DP_OK) {
        std::fprintf(stderr, "no session hosted with discovery on port %u\n", unsigned(discoveryPort));
        return 1;
    }
    Say("HOSTING %u", unsigned(session.DiscoveryPort()));
    platform::Guid instance = session.Instance();
    char hex[33];
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", instance.bytes[i]);
    Say("SESSION %u %s", unsigned(session.SessionPort()), hex);
    bool silent = gameType == "silent";
    for (;;) {
        uint8_t buffer[4096];
        uint32_t from = 0, to = 0;
        size_t size = sizeof buffer;
        if (session.Receive(from, to, platform::DPRECEIVE_ALL, buffer, size) != platform::DP_OK) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        if (from == 0 && size >= 12 && Get32(buffer) == platform::DPSYS_CREATEPLAYERORGROUP)
            Say("JOINED %u", Get32(buffer + 8));
        if (from == 0 || silent || !IsWellFormedNetMessage(buffer, size)) continue;
        switch (NetMessageIdOf(buffer)) {
            case MSG_JOIN_REQUEST: {
                uint8_t reply[JOIN_REPLY_SIZE];
                EncodeJoinReply(id, JoinReply{0, 12, std::atoi(gameType.c_str())}, reply);
                session.Send(id, from, platform::DPSEND_GUARANTEED, reply, sizeof reply);
                break;
            }
            case MSG_INFO_REQUEST: {
                uint8_t info[PLAYER_INFO_SIZE];
                EncodePlayerInfo(MakePlayerInfo(id, 0, "hostile", true), info);
                session.Send(id, from, platform::DPSEND_GUARANTEED, info, sizeof info);
                break;
            }
            case MSG_SPAWN_REQUEST: {
                uint8_t reply[SPAWN_REPLY_SIZE];
                EncodeSpawnReply(id, Vector3(), reply);
                session.Send(id, from, platform::DPSEND_GUARANTEED, reply, sizeof reply);
                break;
            }
            default: break;
        }
    }
}

int Queries(uint16_t discoveryPort, int ms) {
    int sock = AskingSocket();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(discoveryPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<uint8_t> query;
    Put32(query, QUERY_MAGIC);
    Put32(query, WIRE_VERSION);
    query.resize(24, 0);
    auto start = Clock::now();
    long sent = 0, answers = 0;
    while (Ms(start) < ms) {
        for (int i = 0; i < 256; ++i)
            if (sendto(sock, query.data(), query.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0)
                ++sent;
        uint8_t answer[600];
        while (recv(sock, answer, sizeof answer, MSG_DONTWAIT) > 0) ++answers;
    }
    // Late answers to the last queries.
    auto end = Clock::now();
    while (Ms(end) < 300) {
        uint8_t answer[600];
        pollfd fd{sock, POLLIN, 0};
        if (poll(&fd, 1, 20) > 0 && recv(sock, answer, sizeof answer, MSG_DONTWAIT) > 0) ++answers;
    }
    Say("QUERIES %ld ANSWERS %ld", sent, answers);
    close(sock);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || enet_initialize() != 0) return 2;
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(120));
        std::_Exit(3);
    }).detach();
    std::string mode = argv[1];
    platform::Guid instance;
    auto port = [&](int i) { return uint16_t(std::atoi(argv[i])); };
    if (mode == "flood" && argc == 8 && ParseGuid(argv[3], instance))
        return Flood(port(2), instance, argv[4], std::strcmp(argv[5], "reliable") == 0, std::atoi(argv[6]),
                     std::atoi(argv[7]));
    if (mode == "idle" && argc == 6 && ParseGuid(argv[3], instance))
        return Idle(port(2), instance, std::atoi(argv[4]), std::atoi(argv[5]));
    if (mode == "seats" && argc == 5 && ParseGuid(argv[3], instance))
        return Seats(port(2), instance, std::atoi(argv[4]));
    if (mode == "answer" && argc >= 5)
        return AnswerQueries(port(2), std::atoi(argv[3]), std::vector<std::string>(argv + 4, argv + argc));
    if (mode == "roster" && (argc == 3 || argc == 4)) return Roster(std::atoi(argv[2]), argc == 4 ? argv[3] : "added");
    if (mode == "machines" && (argc == 5 || argc == 6))
        return Machines(std::atoi(argv[2]), std::atoi(argv[3]), port(4), argc == 6 ? argv[5] : "");
    if (mode == "rotate" && argc == 5 && ParseGuid(argv[3], instance))
        return Rotate(port(2), instance, std::atoi(argv[4]));
    if (mode == "churn" && argc == 5 && ParseGuid(argv[3], instance))
        return Churn(port(2), instance, std::atoi(argv[4]));
    if (mode == "reconnect" && argc == 5 && ParseGuid(argv[3], instance))
        return Reconnect(port(2), instance, std::atoi(argv[4]));
    if (mode == "hellos" && argc == 6 && ParseGuid(argv[3], instance))
        return Hellos(port(2), instance, std::atoi(argv[4]), std::atoi(argv[5]));
    if (mode == "pending" && argc == 5) return Pending(port(2), std::atoi(argv[3]), std::atoi(argv[4]));
    if (mode == "crowd" && argc == 7 && ParseGuid(argv[3], instance))
        return Crowd(port(2), instance, std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    if (mode == "fragments" && argc == 6 && ParseGuid(argv[3], instance))
        return Fragments(port(2), instance, std::atoi(argv[4]), std::atoi(argv[5]));
    if (mode == "host" && argc == 4) return Host(port(2), argv[3]);
    if (mode == "queries" && argc == 4) return Queries(port(2), std::atoi(argv[3]));
    return 2;
}
