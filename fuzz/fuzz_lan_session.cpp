// The LAN session's frame handling over arbitrary bytes, on the host and on the client, as
// a hostile program on the transport reaches it. The first byte chooses the side; the rest
// is a run of frames (a byte of flags: bit 0 reliable, bit 1 the second channel; a 16-bit
// length; the bytes), where any "@INSTANCE-GUID@@" stands for the session's instance.
//   host:   a raw peer connects to a hosted session, sends the frames and leaves; the host
//           is then asked for its messages and players and sends to everyone.
//   client: a session joins a raw host, which answers the connection with the frames; the
//           client is then asked for its messages and players and leaves.
// The sessions live for the whole run, as in a match where peers come and go.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/lan_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::Guid;
using platform::LanSession;
using platform::LanSettings;

constexpr char INSTANCE_MARK[17] = "@INSTANCE-GUID@@";
constexpr Guid APPLICATION = {{0x46, 0x55, 0x5a, 0x5a, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};

void Check(bool ok) {
    if (!ok) std::abort();
}

LanSettings Loopback(uint16_t discoveryPort, uint16_t sessionPort) {
    LanSettings settings;
    settings.discoveryAddress = "127.0.0.1";
    settings.discoveryPort = discoveryPort;
    settings.bindAddress = "127.0.0.1";
    settings.sessionPort = sessionPort;
    settings.enumerateMs = 200;
    settings.replyWaitMs = 40;
    settings.peerTimeoutMs = 1000;
    return settings;
}

// A UDP port nothing holds now.
uint16_t FreePort() {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    Check(s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0);
    close(s);
    return ntohs(address.sin_port);
}

struct Frame {
    bool reliable;
    uint8_t channel;
    std::vector<uint8_t> bytes;
};

std::vector<Frame> Frames(const uint8_t* data, size_t size, const Guid& instance) {
    std::vector<Frame> frames;
    size_t at = 0;
    while (size - at >= 3 && frames.size() < 64) {
        Frame f{(data[at] & 1) != 0, uint8_t((data[at] >> 1) & 1), {}};
        size_t length = data[at + 1] | size_t(data[at + 2]) << 8;
        at += 3;
        length = length > size - at ? size - at : length;
        f.bytes.assign(data + at, data + at + length);
        at += length;
        for (size_t i = 0; i + 16 <= f.bytes.size(); ++i)
            if (std::memcmp(f.bytes.data() + i, INSTANCE_MARK, 16) == 0) std::memcpy(&f.bytes[i], instance.bytes, 16);
        frames.push_back(std::move(f));
    }
    return frames;
}

void SendAll(ENetHost* host, ENetPeer* peer, const std::vector<Frame>& frames) {
    for (const Frame& f : frames) {
        ENetPacket* packet =
            enet_packet_create(f.bytes.data(), f.bytes.size(), f.reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (enet_peer_send(peer, f.channel, packet) != 0) enet_packet_destroy(packet);
    }
    enet_host_flush(host);
}

// Services the raw side until `until` says so or the time is up; received packets dropped.
template <typename Until> void Service(ENetHost* host, int ms, Until until) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    ENetEvent event;
    while (Clock::now() < end) {
        int got = enet_host_service(host, &event, 1);
        if (got > 0 && event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        if (got > 0 && until(event)) return;
        if (got <= 0 && until(ENetEvent{})) return;
    }
}

// What a program asks of its session after the frames: the messages, the players.
void Ask(LanSession& session) {
    std::vector<uint8_t> buffer(64);
    for (int i = 0; i < 300; ++i) {
        uint32_t from = 0, to = 0;
        size_t size = buffer.size();
        int32_t result = session.Receive(from, to, 0, buffer.data(), size);
        if (result == platform::DPERR_BUFFERTOOSMALL) {
            Check(size > buffer.size() && size <= platform::LAN_MESSAGE_MAX + 64);
            buffer.resize(size);
            continue;
        }
        if (result != platform::DP_OK) break;
        Check(size <= buffer.size());
    }
    std::vector<platform::LanPlayerInfo> players;
    session.EnumPlayers(0, players);
    Check(players.size() <= 8);
    for (const auto& p : players) Check(p.name.size() <= platform::LAN_NAME_MAX);
}

struct HostSide {
    LanSession session{Loopback(0, 0)};
    uint32_t player = 0;
    HostSide() {
        Check(session.Host("Fuzz", APPLICATION, 0, 8) == platform::DP_OK);
        Check(session.CreatePlayer("host", 0, player) == platform::DP_OK);
    }
    void Run(const uint8_t* data, size_t size) {
        ENetHost* raw = enet_host_create(nullptr, 1, 2, 0, 0);
        Check(raw != nullptr);
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = session.SessionPort();
        ENetPeer* peer = enet_host_connect(raw, &address, 2, 0);
        bool connected = false;
        Service(raw, 2000, [&](const ENetEvent& e) { return connected = e.type == ENET_EVENT_TYPE_CONNECT; });
        if (connected) {
            SendAll(raw, peer, Frames(data, size, session.Instance()));
            // Leaving after the frames: the host has taken them once it lets the peer go.
            enet_peer_disconnect_later(peer, 0);
            Service(raw, 2000, [](const ENetEvent& e) { return e.type == ENET_EVENT_TYPE_DISCONNECT; });
        }
        enet_host_destroy(raw);
        Ask(session);
        session.Send(player, 0, platform::DPSEND_GUARANTEED, "after", 5);
        Check(session.InSession() && session.IsHost());
    }
};

struct ClientSide {
    std::unique_ptr<LanSession> client;
    ENetHost* raw = nullptr;
    Guid instance;
    ClientSide() {
        // A real host answers the enumeration with its session's port, then gives the port
        // up to the raw host, which the client joins from then on.
        const uint16_t port = FreePort();
        LanSession decoy(Loopback(0, port));
        Check(decoy.Host("Fuzz", APPLICATION, 0, 8) == platform::DP_OK);
        instance = decoy.Instance();
        client = std::make_unique<LanSession>(Loopback(decoy.DiscoveryPort(), 0));
        std::vector<platform::LanSessionInfo> found;
        Check(client->EnumSessions(APPLICATION, found) == platform::DP_OK && found.size() == 1);
        decoy.Close();
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        for (int i = 0; i < 100 && !raw; ++i) {
            raw = enet_host_create(&address, 8, 2, 0, 0);
            if (!raw) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Check(raw != nullptr);
    }
    void Run(const uint8_t* data, size_t size) {
        LanSession& session = *client;
        const std::vector<Frame> frames = Frames(data, size, instance);
        int32_t joined = -1;
        std::thread join([&] { joined = session.Join(instance); });
        ENetPeer* peer = nullptr;
        Service(raw, 2000, [&](const ENetEvent& e) {
            if (e.type == ENET_EVENT_TYPE_CONNECT) peer = e.peer;
            return peer != nullptr;
        });
        if (peer) SendAll(raw, peer, frames);
        // Kept serviced while the client waits for its welcome.
        std::atomic<bool> done{false};
        std::thread waiter([&] {
            join.join();
            done = true;
        });
        Service(raw, 5000, [&](const ENetEvent&) { return done.load(); });
        waiter.join();
        if (joined == platform::DP_OK) {
            Service(raw, 5, [](const ENetEvent&) { return false; });
            Ask(session);
        }
        session.Close();
        for (size_t i = 0; i < raw->peerCount; ++i) enet_peer_reset(&raw->peers[i]);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = enet_initialize() == 0;
    Check(started);
    if (size < 1) return 0;
    if (data[0] & 1) {
        static ClientSide client;
        client.Run(data + 1, size - 1);
    } else {
        static HostSide host;
        host.Run(data + 1, size - 1);
    }
    return 0;
}
