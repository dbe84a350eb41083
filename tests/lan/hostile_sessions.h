// What the tests of LAN sessions against hostile machines share: the loopback settings, an
// honest host and its joiner as the game plays them, and the host's memory while it runs.
#pragma once
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/loopback_port.h"
#include "common/resident_memory.h"
#include "hostile.h"
#include "platform/lan_session.h"

namespace hostile {

using namespace platform;
using Ms = std::chrono::milliseconds;

inline uint32_t Word(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void PutWord(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

inline LanSettings Loopback(uint16_t discoveryPort = 0, const std::string& local = LoopbackAddress()) {
    LanSettings settings;
    settings.discoveryAddress = "127.255.255.255";
    settings.discoveryPort = discoveryPort;
    settings.enumerateMs = 300;
    settings.replyWaitMs = 3000;
    settings.localAddress = local;
    return settings;
}

// What a join or creation that the session's clock has already decided waits at most: only
// a machine that is too busy to run its turns makes it count.
constexpr uint32_t LONG_REPLY_WAIT_MS = 15000;

// Loopback, on a clock the test drives.
inline LanSettings Driven(DrivenClock& clock) {
    LanSettings settings = Loopback();
    settings.clock = clock.Source();
    return settings;
}

// Hosts a session and creates the host's player: its id (0: failed).
inline uint32_t Hosting(LanSession& host) {
    uint32_t id = 0;
    if (host.Host("Dabber Session", MakeRandomGuid(), 0, 8) != DP_OK || host.CreatePlayer("host", 0, id) != DP_OK)
        return 0;
    return id;
}

inline std::string Hex(const Guid& guid) {
    char text[33];
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", guid.bytes[i]);
    return text;
}

// Joins the first session the enumeration finds and creates a player; its id (0: failed).
inline uint32_t JoinFirst(LanSession& client, const char* name = "honest") {
    std::vector<LanSessionInfo> found;
    if (client.EnumSessions(Guid(), found) != DP_OK || found.empty() || client.Join(found[0].instance) != DP_OK)
        return 0;
    uint32_t id = 0;
    return client.CreatePlayer(name, 0, id) == DP_OK ? id : 0;
}

// Takes what `session` receives for up to `ms`, each message to `each` until it says stop.
inline void ReceiveFor(LanSession& session, int ms,
                       const std::function<bool(uint32_t from, const uint8_t*, size_t)>& each) {
    for (auto start = Clock::now(); Since(start) < ms;) {
        uint8_t buffer[LAN_MESSAGE_MAX];
        uint32_t from = 0, to = 0;
        size_t size = sizeof buffer;
        if (session.Receive(from, to, DPRECEIVE_ALL, buffer, size) != DP_OK) {
            std::this_thread::sleep_for(Ms(2));
            continue;
        }
        if (!each(from, buffer, size)) return;
    }
}

// This process's resident memory, sampled from a thread of its own while it lives (a stalled
// session must not stall the count).
class ResidentSampler {
public:
    ResidentSampler() : before(ResidentBytes()), most(before) {
        sampling = std::thread([this] {
            while (!stop) {
                size_t now = ResidentBytes();
                if (now > most) most = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~ResidentSampler() {
        stop = true;
        sampling.join();
    }
    double GrownMiB() const { return double(most.load() - before) / (1 << 20); }
    double NowMiB() const { return (double(ResidentBytes()) - double(before)) / (1 << 20); }

private:
    size_t before;
    std::atomic<size_t> most;
    std::atomic<bool> stop{false};
    std::thread sampling;
};

// What a client's enumeration of `application` hears of the hostile machine answering on the
// discovery port it tells, which names `answering` sessions of its own.
inline std::vector<LanSessionInfo> HeardOf(Running& machine, long answering, const Guid& application = Guid()) {
    std::vector<LanSessionInfo> found;
    long discovery = machine.Number("DISCOVERY ");
    EXPECT_GT(discovery, 0);
    EXPECT_EQ(machine.Number("ANSWERING "), answering);
    if (discovery <= 0) return found;
    LanSession client(Loopback(uint16_t(discovery)));
    EXPECT_EQ(client.EnumSessions(application, found), DP_OK);
    return found;
}

// The message ids the stand-in for the game's layouts accepts (8-byte messages only).
constexpr uint32_t FIRE = 0x256, INFO_REQUEST = 0x32, PLAYER_INFO = 0x16;

// An honest machine's round trips to its host over `ms`, an info request answered by the
// host's info each: the longest, in ms (-1: one went unanswered for 20 s); `each` runs
// after every trip.
inline int HonestRoundTrips(
    LanSession& honest, uint32_t honestId, uint32_t hostId, int ms, int& trips,
    const std::function<void()>& each = [] {}) {
    int longest = 0;
    trips = 0;
    auto start = Clock::now();
    while (Since(start) < ms) {
        uint8_t request[8];
        PutWord(request, honestId);
        PutWord(request + 4, INFO_REQUEST);
        auto sent = Clock::now();
        if (honest.Send(honestId, hostId, DPSEND_GUARANTEED, request, sizeof request) != DP_OK) return -1;
        bool answered = false;
        while (!answered && Since(sent) < 20000) {
            uint8_t buffer[LAN_MESSAGE_MAX];
            uint32_t from = 0, to = 0;
            size_t size = sizeof buffer;
            if (honest.Receive(from, to, DPRECEIVE_ALL, buffer, size) != DP_OK) {
                std::this_thread::sleep_for(Ms(1));
                continue;
            }
            answered = from == hostId && size == 8 && Word(buffer + 4) == PLAYER_INFO;
        }
        if (!answered) return -1;
        longest = std::max(longest, Since(sent));
        ++trips;
        each();
        std::this_thread::sleep_for(Ms(50));
    }
    return longest;
}

// A host that plays as the game does (ten messages a frame, an info request answered, only
// the stand-in's layouts taken) and an honest machine joined to it, which asks the host for
// its info again and again.
struct PlayedSession {
    LanSession host{Loopback()};
    uint32_t hostId = 0;
    std::unique_ptr<LanSession> honest;
    uint32_t honestId = 0;
    std::atomic<bool> stop{false};
    std::atomic<size_t> longestQueue{0};
    std::atomic<long> longestCallUs{0};  // the host's longest Receive or Send
    std::thread pump;

    PlayedSession() {
        EXPECT_EQ(host.Host("Dabber Session", MakeRandomGuid(), 0, 8), DP_OK);
        host.SetMessageFilter([](const uint8_t* data, size_t size) {
            return size == 8 &&
                   (Word(data + 4) == FIRE || Word(data + 4) == INFO_REQUEST || Word(data + 4) == PLAYER_INFO);
        });
        EXPECT_EQ(host.CreatePlayer("host", 0, hostId), DP_OK);
        honest = std::make_unique<LanSession>(Loopback(host.DiscoveryPort()));
        honestId = JoinFirst(*honest);
        EXPECT_NE(honestId, 0u);
        pump = std::thread([this] {
            while (!stop) {
                longestQueue = std::max(longestQueue.load(), host.QueuedMessages());
                for (int i = 0; i < 10; ++i) {
                    uint8_t buffer[LAN_MESSAGE_MAX];
                    uint32_t from = 0, to = 0;
                    size_t size = sizeof buffer;
                    auto call = Clock::now();
                    const int32_t got = host.Receive(from, to, DPRECEIVE_ALL, buffer, size);
                    Took(call);
                    if (got != DP_OK) break;
                    if (from == honestId && size == 8 && Word(buffer + 4) == INFO_REQUEST) {
                        uint8_t reply[8];
                        PutWord(reply, hostId);
                        PutWord(reply + 4, PLAYER_INFO);
                        call = Clock::now();
                        host.Send(hostId, from, DPSEND_GUARANTEED, reply, sizeof reply);
                        Took(call);
                    }
                }
                std::this_thread::sleep_for(Ms(16));
            }
        });
    }
    ~PlayedSession() { Stop(); }
    void Took(Clock::time_point call) {
        long us = long(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - call).count());
        longestCallUs = std::max(longestCallUs.load(), us);
    }
    double LongestCallMs() const { return double(longestCallUs.load()) / 1000; }
    void Stop() {
        stop = true;
        if (pump.joinable()) pump.join();
    }
    std::string Port() const { return std::to_string(host.SessionPort()); }
    std::string Instance() const { return Hex(host.Instance()); }

    // The honest machine's round trips over `ms` (HonestRoundTrips).
    int LongestRoundTrip(
        int ms, int& trips, const std::function<void()>& each = [] {}) {
        return HonestRoundTrips(*honest, honestId, hostId, ms, trips, each);
    }
};

// The most resident memory grew by over `ms` while `during` runs now and then, in MiB.
inline double GrowthMiB(
    size_t before, int ms, const std::function<void()>& during = [] {}) {
    size_t most = before;
    auto start = Clock::now();
    while (Since(start) < ms) {
        during();
        most = std::max(most, ResidentBytes());
        std::this_thread::sleep_for(Ms(20));
    }
    return double(most - before) / (1 << 20);
}

}  // namespace hostile
