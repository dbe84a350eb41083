// The hostile machine's forged addresses and repeated drops: connection requests sent under
// other machines' addresses, which never complete a handshake, and connections that make the
// guard drop them and ask again at once.
#include <atomic>
#include <random>

#include "tests/programs/lan_hostile.h"

namespace hostile {

namespace {

// A connection request as ENet's own first datagram carries it: from no connection yet, with
// a connection id of its own.
std::vector<uint8_t> Request(uint32_t connectID) {
    std::vector<uint8_t> datagram(4);
    const uint16_t header = uint16_t(ENET_PROTOCOL_MAXIMUM_PEER_ID | ENET_PROTOCOL_HEADER_FLAG_SENT_TIME);
    datagram[0] = uint8_t(header >> 8);
    datagram[1] = uint8_t(header);
    const uint16_t sent = uint16_t(enet_time_get());
    datagram[2] = uint8_t(sent >> 8);
    datagram[3] = uint8_t(sent);
    ENetProtocolConnect connect{};
    connect.header.command = ENET_PROTOCOL_COMMAND_CONNECT | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
    connect.header.channelID = 0xFF;
    connect.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(1);
    connect.outgoingPeerID = 0;
    connect.incomingSessionID = 0xFF;
    connect.outgoingSessionID = 0xFF;
    connect.mtu = ENET_HOST_TO_NET_32(ENET_HOST_DEFAULT_MTU);
    connect.windowSize = ENET_HOST_TO_NET_32(ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE);
    connect.channelCount = ENET_HOST_TO_NET_32(2);
    connect.packetThrottleInterval = ENET_HOST_TO_NET_32(ENET_PEER_PACKET_THROTTLE_INTERVAL);
    connect.packetThrottleAcceleration = ENET_HOST_TO_NET_32(ENET_PEER_PACKET_THROTTLE_ACCELERATION);
    connect.packetThrottleDeceleration = ENET_HOST_TO_NET_32(ENET_PEER_PACKET_THROTTLE_DECELERATION);
    connect.connectID = connectID;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&connect);
    datagram.insert(datagram.end(), bytes, bytes + sizeof connect);
    return datagram;
}

// Sends one request to the session on `port`, from a socket bound to `from` (a free port
// there): what any machine can send under any address it likes on its network.
bool SendRequest(uint16_t port, in_addr from, uint32_t connectID) {
    int sock = socket(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0) return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr = from;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    std::vector<uint8_t> datagram = Request(connectID);
    bool sent = bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                sendto(sock, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                    ssize_t(datagram.size());
    close(sock);
    return sent;
}

}  // namespace

int Forge(uint16_t port, const std::string& address, int first, int perSecond, int ms) {
    const bool fresh = address == "fresh";
    in_addr under{};
    if (!fresh && inet_pton(AF_INET, address.c_str(), &under) != 1) return 2;
    std::mt19937 random{std::random_device{}()};
    // Fresh addresses: 127.2.0.2 onwards, each asked from once.
    uint32_t next = 0;
    auto from = [&] {
        if (!fresh) return under;
        in_addr a{};
        a.s_addr = htonl((127u << 24 | 2u << 16) + 2 + next++ % 60000);
        return a;
    };
    long asked = 0;
    for (int i = 0; i < first; ++i) asked += SendRequest(port, from(), uint32_t(random()));
    Say("FORGING %ld", asked);
    auto start = Clock::now();
    for (long rounds = 0; Ms(start) < ms;) {
        const long due = long(int64_t(perSecond) * Ms(start) / 1000);
        for (; rounds < due; ++rounds) asked += SendRequest(port, from(), uint32_t(random()));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Say("FORGED %ld", asked);
    return 0;
}

int Redrop(uint16_t port, int connections, int parked, int ms) {
    std::atomic<long> made{0}, dropped{0};
    auto start = Clock::now();
    std::vector<std::thread> machines;
    for (int i = 0; i < connections; ++i)
        machines.emplace_back([&, i] {
            while (Ms(start) < ms) {
                ENetHost* host = Machine(1, i);
                if (!host) return;
                ENetPeer* peer = Connect(host, port);
                ENetEvent event;
                auto asked = Clock::now();
                while (peer && peer->state != ENET_PEER_STATE_CONNECTED && Ms(asked) < 500 && Ms(start) < ms)
                    enet_host_service(host, &event, 2);
                if (peer && peer->state == ENET_PEER_STATE_CONNECTED) {
                    ++made;
                    // Commands waiting for the next reliable one, then one waiting for one
                    // further on than any machine has in flight: the guard drops it.
                    ParkCommands(host, peer, 20, 1000, 1, size_t(parked));
                    ParkCommands(host, peer, 20, 1000, 5000, 1);
                    auto sent = Clock::now();
                    while (peer->state == ENET_PEER_STATE_CONNECTED && Ms(sent) < 1000)
                        enet_host_service(host, &event, 2);
                    dropped += peer->state != ENET_PEER_STATE_CONNECTED;
                }
                enet_host_destroy(host);
            }
        });
    for (std::thread& machine : machines) machine.join();
    Say("MADE %ld DROPPED %ld", made.load(), dropped.load());
    return 0;
}

}  // namespace hostile
