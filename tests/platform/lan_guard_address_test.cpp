// The host's guard and whose datagram it counts against a connection: only one from the
// connection's own address and port, naming its session. Each rule is tested on its own,
// with a datagram that gets the connection dropped when it is counted against it.
#include <arpa/inet.h>
#include <enet/protocol.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/loopback_port.h"
#include "lan_raw_peer.h"
#include "platform/lan_session.h"

namespace {

using namespace platform;

LanSettings Loopback() {
    LanSettings settings;
    settings.discoveryAddress = "127.255.255.255";
    settings.discoveryPort = 0;
    settings.enumerateMs = 250;
    settings.replyWaitMs = 3000;
    settings.localAddress = LoopbackAddress();
    return settings;
}

// A UDP socket on `port` of `address` (0: a free one).
int SocketAt(const std::string& address, uint16_t port) {
    int sock = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    if (sock >= 0 && bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(sock);
        return -1;
    }
    return sock;
}

// What the connection of `raw` may not send: an unreliable command on its unreliable channel
// waiting for a reliable one further on than any machine has in flight. The datagram names
// the connection by `peerID` and `session`, as its header does.
std::vector<uint8_t> TooFarAhead(const RawPeer& raw, uint16_t peerID, uint8_t session) {
    const uint16_t header = uint16_t(peerID | session << ENET_PROTOCOL_HEADER_SESSION_SHIFT);
    std::vector<uint8_t> datagram{uint8_t(header >> 8), uint8_t(header)};
    ENetProtocolSendUnreliable command{};
    command.header.command = ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE;
    command.header.channelID = 1;
    command.header.reliableSequenceNumber =
        ENET_HOST_TO_NET_16(uint16_t(raw.peer->channels[1].outgoingReliableSequenceNumber + 5000));
    command.unreliableSequenceNumber = ENET_HOST_TO_NET_16(1);
    command.dataLength = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&command);
    datagram.insert(datagram.end(), bytes, bytes + sizeof command);
    return datagram;
}

void SendFrom(int sock, const RawPeer& raw, const std::vector<uint8_t>& datagram) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = raw.peer->address.host;
    to.sin_port = htons(raw.peer->address.port);
    sendto(sock, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

}  // namespace

TEST(LanGuardAddress, OnlyTheConnectionsOwnDatagramsCountAgainstIt) {
    enum class From { Itself, OtherPortOfItsAddress, OtherAddress };
    struct Case {
        const char* what;
        From from;
        bool earlierSession;  // naming the session of the slot's connection before it
        bool dropped;
    };
    const Case cases[] = {
        // What the datagram does when it is the connection's own: the others would do it too.
        {"its own", From::Itself, false, true},
        // From the connection's port on another address: the address alone tells them apart.
        {"a third machine's naming its slot and session", From::OtherAddress, false, false},
        {"another socket's of its address naming its slot and session", From::OtherPortOfItsAddress, false, false},
        {"a late one of the slot's connection before it", From::Itself, true, false},
    };
    for (const Case& c : cases) {
        LanSession host(Loopback());
        ASSERT_EQ(host.Host("Dabber Session", MakeRandomGuid(), 0, 8), DP_OK) << c.what;
        const std::string addresses = LoopbackAddress(2);
        in_addr first{};
        inet_pton(AF_INET, addresses.c_str(), &first);
        in_addr second{htonl(ntohl(first.s_addr) + 1)};
        char other[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &second, other, sizeof other);

        auto raw = std::make_unique<RawPeer>(host.SessionPort(), addresses);
        ASSERT_EQ(raw->peer->state, ENET_PEER_STATE_CONNECTED) << c.what;
        uint16_t peerID = raw->peer->outgoingPeerID;
        uint8_t session = raw->peer->outgoingSessionID;
        if (c.earlierSession) {
            // The same machine, from the same socket, connects again and gets the same slot.
            enet_peer_disconnect_now(raw->peer, 0);
            enet_host_flush(raw->host);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ENetAddress to = raw->peer->address;
            raw->peer = enet_host_connect(raw->host, &to, 2, 0);
            ASSERT_TRUE(raw->Await(ENET_EVENT_TYPE_CONNECT, 3000)) << c.what;
            ASSERT_EQ(raw->peer->outgoingPeerID, peerID) << "the same slot: " << c.what;
            ASSERT_NE(raw->peer->outgoingSessionID, session) << "another session: " << c.what;
        } else {
            session = raw->peer->outgoingSessionID;
        }
        // Its acknowledgement of the host's answer goes out: the connection is made there.
        raw->Next(100);
        const std::vector<uint8_t> datagram = TooFarAhead(*raw, peerID, session);
        if (c.from == From::Itself) {
            SendFrom(raw->host->socket, *raw, datagram);
        } else {
            sockaddr_in mine{};
            socklen_t length = sizeof mine;
            getsockname(raw->host->socket, reinterpret_cast<sockaddr*>(&mine), &length);
            int sock = c.from == From::OtherAddress ? SocketAt(other, ntohs(mine.sin_port)) : SocketAt(addresses, 0);
            ASSERT_GE(sock, 0) << c.what;
            SendFrom(sock, *raw, datagram);
            close(sock);
        }
        raw->Await(ENET_EVENT_TYPE_DISCONNECT, 1500);
        EXPECT_EQ(raw->dropped, c.dropped) << c.what;
    }
}
