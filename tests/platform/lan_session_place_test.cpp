// A session is where it was heard: answers naming a host's instance from another address, or
// from another socket of the host's own address, are sessions apart, and a join goes to the
// address and port it asked for. The forged answers come before the host's: the host's
// session thread is held while they are sent.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/loopback_port.h"
#include "platform/lan_session.h"
#include "platform/lan_wire.h"

namespace {

using namespace platform;
using Ms = std::chrono::milliseconds;

LanSettings Loopback(uint16_t discoveryPort = 0) {
    LanSettings settings;
    settings.discoveryAddress = "127.255.255.255";
    settings.discoveryPort = discoveryPort;
    settings.bindAddress = "0.0.0.0";
    settings.enumerateMs = 300;
    settings.replyWaitMs = 1500;
    settings.localAddress = LoopbackAddress();
    return settings;
}

std::string Dotted(uint32_t address) {
    in_addr a{};
    a.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// A UDP socket bound to `address` (host order) and `port`; shared when `shared`.
int Bound(uint32_t address, uint16_t port, bool shared = false) {
    int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    if (shared) setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(address);
    at.sin_port = htons(port);
    EXPECT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << Dotted(address) << ":" << port;
    return sock;
}

// An answer naming a session somewhere: sent from `from` (an address), naming `port`.
struct Forged {
    uint32_t from = 0;
    uint16_t port = 0;
};

// A host whose session thread the test can hold, and the place a client hears it at.
struct Heard {
    std::mutex lock;
    std::condition_variable changed;
    bool holding = false, held = false;
    Guid app = MakeRandomGuid();
    std::unique_ptr<LanSession> host;
    uint32_t address = 0;  // where a client hears the host's answers from
    uint16_t port = 0;     // the session's port

    Heard() {
        LanSettings settings = Loopback();
        settings.reading = [this](uint32_t, uint16_t) {
            std::unique_lock<std::mutex> guard(lock);
            if (!holding) return;
            held = true;
            changed.notify_all();
            changed.wait(guard, [this] { return !holding; });
        };
        host = std::make_unique<LanSession>(settings);
        EXPECT_EQ(host->Host("Dabber Session", app, 0, 8), DP_OK);
        uint32_t id = 0;
        EXPECT_EQ(host->CreatePlayer("host", 0, id), DP_OK);
        port = host->SessionPort();
        LanSession asking(Loopback(host->DiscoveryPort()));
        std::vector<LanSessionInfo> found;
        EXPECT_EQ(asking.EnumSessions(app, found), DP_OK);
        EXPECT_EQ(found.size(), 1u);
        if (!found.empty()) address = found[0].address;
    }

    // `client`'s enumeration, the forged answers heard before the host's.
    std::vector<LanSessionInfo> Enumerate(LanSession& client, const std::vector<Forged>& forged) {
        int asking = Bound(INADDR_LOOPBACK, 0);
        // The host's own answer, as the forged ones copy it; then a socket that hears the
        // client's broadcast query as the host does.
        std::vector<uint8_t> answer = AskHost(asking);
        int listening = Bound(INADDR_ANY, host->DiscoveryPort(), true);
        // Hold the host's session thread on a datagram to its session port.
        {
            std::lock_guard<std::mutex> guard(lock);
            holding = true;
        }
        sockaddr_in session{};
        session.sin_family = AF_INET;
        session.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        session.sin_port = htons(port);
        const uint8_t junk = 0;
        sendto(asking, &junk, 1, 0, reinterpret_cast<sockaddr*>(&session), sizeof session);
        {
            std::unique_lock<std::mutex> guard(lock);
            EXPECT_TRUE(changed.wait_for(guard, Ms(3000), [this] { return held; })) << "the host is held";
        }
        std::vector<LanSessionInfo> found;
        std::thread enumerating([&] { client.EnumSessions(app, found); });
        pollfd fd{listening, POLLIN, 0};
        uint8_t got[64];
        sockaddr_in asker{};
        socklen_t length = sizeof asker;
        EXPECT_EQ(poll(&fd, 1, 3000), 1) << "the client's query";
        if (recvfrom(listening, got, sizeof got, 0, reinterpret_cast<sockaddr*>(&asker), &length) > 0) {
            for (const Forged& f : forged) {
                std::vector<uint8_t> fake = answer;
                fake[52] = uint8_t(f.port);
                fake[53] = uint8_t(f.port >> 8);
                int from = Bound(f.from, 0);
                sendto(from, fake.data(), fake.size(), 0, reinterpret_cast<sockaddr*>(&asker), length);
                close(from);
            }
        }
        std::this_thread::sleep_for(Ms(30));
        {
            std::lock_guard<std::mutex> guard(lock);
            holding = false;
            held = false;
        }
        changed.notify_all();
        enumerating.join();
        close(asking);
        close(listening);
        return found;
    }

    // The host's answer to a query of the client's application, asked from `sock`.
    std::vector<uint8_t> AskHost(int sock) {
        std::vector<uint8_t> query;
        lan::Put32(query, lan::QUERY_MAGIC);
        lan::Put32(query, lan::WIRE_VERSION);
        query.insert(query.end(), app.bytes, app.bytes + 16);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(host->DiscoveryPort());
        sendto(sock, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        pollfd wait{sock, POLLIN, 0};
        uint8_t answer[600];
        ssize_t size = poll(&wait, 1, 3000) == 1 ? recv(sock, answer, sizeof answer, 0) : -1;
        EXPECT_GT(size, 56) << "the host's answer";
        return size > 56 ? std::vector<uint8_t>(answer, answer + size) : std::vector<uint8_t>(56, 0);
    }

    bool Lists(const std::vector<LanSessionInfo>& found) const {
        return std::any_of(found.begin(), found.end(), [&](const LanSessionInfo& info) {
            return info.instance == host->Instance() && info.address == address && info.port == port;
        });
    }
    size_t Players() {
        std::vector<LanPlayerInfo> players;
        host->EnumPlayers(0, players);
        return players.size();
    }
};

// The address whose key comes before (`step` -1) or after (+1) the host's among the
// sessions a client knows (they are kept by instance, then address as the machine stores it,
// then port: the last part first).
uint32_t Beside(uint32_t address, int step) { return (127u << 24 | 9u << 16 | 9u << 8) + (address & 0xFF) + step; }

}  // namespace

TEST(LanSessionPlace, AnAnswerNamingTheHostsInstanceAndPortFromAnotherAddressHidesNoHost) {
    Heard heard;
    ASSERT_NE(heard.address, 0u);
    LanSession client(Loopback(heard.host->DiscoveryPort()));
    auto found = heard.Enumerate(client, {{Beside(heard.address, 1), heard.port}});
    EXPECT_TRUE(heard.Lists(found)) << "the host at " << Dotted(heard.address) << ":" << heard.port << " among "
                                    << found.size();
}

TEST(LanSessionPlace, AnAnswerNamingTheHostsInstanceFromAnotherSocketOfItsAddressHidesNoHost) {
    Heard heard;
    ASSERT_NE(heard.address, 0u);
    LanSession client(Loopback(heard.host->DiscoveryPort()));
    auto found = heard.Enumerate(client, {{heard.address, uint16_t(heard.port + 1)}});
    EXPECT_TRUE(heard.Lists(found)) << "the host at " << Dotted(heard.address) << ":" << heard.port << " among "
                                    << found.size();
}

TEST(LanSessionPlace, AJoinGoesToTheAddressAndPortItAskedFor) {
    struct Case {
        const char* what;
        std::vector<Forged> (*forged)(uint32_t address, uint16_t port);
    };
    const Case cases[] = {
        // The same port from addresses kept before and after the host's.
        {"the host's port from other addresses",
         [](uint32_t address, uint16_t port) {
             return std::vector<Forged>{{Beside(address, -1), port}, {Beside(address, 1), port}};
         }},
        // The host's address naming ports kept before and after its own.
        {"other ports of the host's address",
         [](uint32_t address, uint16_t) {
             return std::vector<Forged>{{address, 1}, {address, 65535}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Heard heard;
        ASSERT_NE(heard.address, 0u);
        const uint32_t last = heard.address & 0xFF;
        ASSERT_TRUE(last > 0 && last < 255) << "an address with room before and after it";
        LanSession client(Loopback(heard.host->DiscoveryPort()));
        auto found = heard.Enumerate(client, c.forged(heard.address, heard.port));
        ASSERT_TRUE(heard.Lists(found));
        EXPECT_EQ(found.size(), 3u);
        EXPECT_EQ(client.Join(heard.host->Instance(), heard.address, heard.port), DP_OK);
        uint32_t id = 0;
        EXPECT_EQ(client.CreatePlayer("client", 0, id), DP_OK);
        EXPECT_EQ(heard.Players(), 2u) << "the client is the host's";
    }
}
