// LAN sessions against machines that send under other machines' addresses, and connections
// the guard drops that ask again at once: which handshakes a host keeps, which addresses it
// refuses, how often it hands memory back, and honest machines at their slowest beside them.
// The hostile machine is the program of tests/programs/lan_hostile.cpp; the honest ones are
// sessions of this process. What is measured is printed for the record.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/loopback_port.h"
#include "common/resident_memory.h"
#include "hostile.h"
#include "hostile_sessions.h"
#include "platform/lan_session.h"

namespace {

using namespace platform;
using namespace hostile;
using Ms = std::chrono::milliseconds;

// How long a real machine is given to join beside an attack.
constexpr int JOIN_WITHIN_MS = 15000;
// What a machine that joins at its first asking is given: a few askings on a busy machine,
// less than what a refusal (LAN_REFUSED_ADDRESS_MS) or a forger's pace holds it out for.
constexpr int JOIN_AT_ONCE_MS = 8000;

// Joins as a joining game asks: again and again, for as long as its join may take. The id
// (0: never) and how long it took.
uint32_t JoinWithin(LanSession& client, int ms, int& took, const char* name = "honest") {
    auto start = Clock::now();
    uint32_t id = 0;
    while (!id && Since(start) < ms) {
        id = JoinFirst(client, name);
        if (!id) client.Close();
    }
    took = Since(start);
    return id;
}

// The hostile machine, held by pointer (as Hostile, each connection from the next of
// `addresses` addresses when there are more).
std::unique_ptr<Running> HostileAt(const std::vector<std::string>& args, int addresses) {
    std::string local = "TAVRINEL_LAN_LOCAL=" + LoopbackAddress(addresses) + (addresses > 1 ? "+" : "");
    return std::make_unique<Running>(TAVRINEL_LAN_HOSTILE, args, std::vector<std::string>{local});
}

// The most CPU one thread of this process took over a stretch, in cores: the busiest
// thread, which beside a flood of datagrams is a session's service thread.
class BusiestThread {
public:
    BusiestThread() : start(Clock::now()), before(Ticks()) {}
    double Cores() const {
        const double seconds = double(Since(start)) / 1000;
        long most = 0;
        for (auto& [task, ticks] : Ticks()) {
            auto was = before.find(task);
            most = std::max(most, ticks - (was == before.end() ? 0 : was->second));
        }
        return seconds > 0 ? double(most) / double(sysconf(_SC_CLK_TCK)) / seconds : 0;
    }

private:
    static std::map<int, long> Ticks() {
        std::map<int, long> ticks;
        DIR* tasks = opendir("/proc/self/task");
        if (!tasks) return ticks;
        while (dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] == '.') continue;
            std::ifstream stat(std::string("/proc/self/task/") + entry->d_name + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            // Fields after the name in parentheses: state is the third, utime and stime the
            // 14th and 15th.
            size_t close = text.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream fields(text.substr(close + 2));
            std::string field;
            long utime = 0, stime = 0;
            for (int i = 3; i <= 15 && fields >> field; ++i) {
                if (i == 14) utime = std::atol(field.c_str());
                if (i == 15) stime = std::atol(field.c_str());
            }
            ticks[std::atoi(entry->d_name)] = utime + stime;
        }
        closedir(tasks);
        return ticks;
    }
    Clock::time_point start;
    std::map<int, long> before;
};

// A host that answers info requests as the game does (ten messages every 16 ms) and an
// honest machine joined to it before the attack, which asks again and again.
struct AnsweringHost {
    LanSession host;
    uint32_t hostId = 0;
    std::unique_ptr<LanSession> honest;
    uint32_t honestId = 0;
    std::atomic<bool> stop{false};
    std::thread pump;

    explicit AnsweringHost(const LanSettings& settings = Loopback()) : host(settings) {
        hostId = Hosting(host);
        EXPECT_NE(hostId, 0u);
        honest = std::make_unique<LanSession>(Loopback(host.DiscoveryPort()));
        honestId = JoinFirst(*honest);
        EXPECT_NE(honestId, 0u);
        pump = std::thread([this] {
            while (!stop) {
                for (int i = 0; i < 10; ++i) {
                    uint8_t buffer[LAN_MESSAGE_MAX];
                    uint32_t from = 0, to = 0;
                    size_t size = sizeof buffer;
                    if (host.Receive(from, to, DPRECEIVE_ALL, buffer, size) != DP_OK) break;
                    if (from == honestId && size == 8 && Word(buffer + 4) == INFO_REQUEST) {
                        uint8_t reply[8];
                        PutWord(reply, hostId);
                        PutWord(reply + 4, PLAYER_INFO);
                        host.Send(hostId, from, DPSEND_GUARANTEED, reply, sizeof reply);
                    }
                }
                std::this_thread::sleep_for(Ms(16));
            }
        });
    }
    ~AnsweringHost() { Stop(); }
    void Stop() {
        stop = true;
        if (pump.joinable()) pump.join();
    }
    std::string Port() const { return std::to_string(host.SessionPort()); }
    // The honest machine's longest round trip over `ms`, in ms (-1: one went unanswered for
    // 20 s).
    int LongestRoundTrip(int ms) {
        int trips = 0;
        return HonestRoundTrips(*honest, honestId, hostId, ms, trips);
    }
};

}  // namespace

TEST(LanForged, RequestsUnderAJoiningMachinesAddressKeepItOutOfNoSession) {
    struct Case {
        const char* what;
        int first, perSecond;  // the forged requests: at once, then each second
        int joinAfterMs;       // when the real machine starts joining
    };
    const Case cases[] = {
        // The address's places: the forged handshakes must not count against it (at a pace
        // that refills them faster than they expire).
        {"while requests under its address are under way", 2, 5, 300},
        // Its refusal: the forged handshakes, left unfinished, must not refuse it.
        {"after requests under its address were left unfinished", 2, 0, int(LAN_PENDING_CONNECTION_MS) + 500},
    };
    for (const Case& c : cases) {
        LanSession host(Loopback());
        ASSERT_NE(Hosting(host), 0u) << c.what;
        const std::string victim = LoopbackAddress();
        Running forge = Hostile({"forge", std::to_string(host.SessionPort()), victim, std::to_string(c.first),
                                 std::to_string(c.perSecond), "20000"});
        ASSERT_EQ(forge.Number("FORGING "), c.first) << c.what;
        std::this_thread::sleep_for(Ms(c.joinAfterMs));
        LanSession honest(Loopback(host.DiscoveryPort(), victim));
        int took = 0;
        uint32_t id = JoinWithin(honest, JOIN_AT_ONCE_MS, took);
        std::printf("%s, the machine whose address is forged %s after %d ms\n", c.what, id ? "joined" : "never joined",
                    took);
        EXPECT_NE(id, 0u) << c.what;
        forge.Kill();
    }
}

TEST(LanForged, RequestsEachFromAFreshForgedAddressHoldNoSlot) {
    AnsweringHost played;
    ASSERT_NE(played.honestId, 0u);
    ResidentSampler sampler;
    BusiestThread busiest;
    // Three hundred requests a second, each under an address nobody else uses, none ever
    // completed.
    Running forge = Hostile({"forge", played.Port(), "fresh", "0", "300", "16000"});
    ASSERT_EQ(forge.Number("FORGING "), 0);
    std::this_thread::sleep_for(Ms(1000));
    std::atomic<int> longestTrip{0};
    std::thread trips([&] { longestTrip = played.LongestRoundTrip(6000); });
    // Real machines one after another, each asking once: the forged handshakes hold no slot,
    // and each real one keeps its place for its round trip.
    const int machines = 4;
    int joined = 0;
    auto start = Clock::now();
    std::vector<std::unique_ptr<LanSession>> late;
    for (int i = 0; i < machines; ++i) {
        late.push_back(std::make_unique<LanSession>(Loopback(played.host.DiscoveryPort())));
        joined += JoinFirst(*late.back(), "late") != 0;
    }
    const int took = Since(start);
    trips.join();
    const double cores = busiest.Cores(), grown = sampler.GrownMiB();
    forge.Kill();
    std::printf(
        "beside 300 requests a second from fresh forged addresses: %d of %d real machines joined at their first "
        "asking, in %d ms; longest round trip %d ms; busiest thread %.2f of a core; the host grew %.1f MiB\n",
        joined, machines, took, longestTrip.load(), cores, grown);
    EXPECT_EQ(joined, machines);
    EXPECT_GE(longestTrip.load(), 0);
    EXPECT_LT(longestTrip.load(), 1000);
    EXPECT_LT(cores, 0.5);
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(grown, 64.0);
#endif
}

TEST(LanForged, AJoinerWhoseAnswerComesLateStillJoins) {
    struct Case {
        const char* what;
        int forgedPerSecond;  // requests under its address (0: none)
        int heldMs;           // how long its reading of the host's first datagram is held
    };
    const Case cases[] = {
        // Within the time a handshake may take, whatever its grace.
        {"alone", 0, 1500},
        // A handshake past its grace gives way to the address's next request: one asked for
        // again goes through.
        {"beside requests under its address", 2, 300},
    };
    for (const Case& c : cases) {
        LanSession host(Loopback());
        ASSERT_NE(Hosting(host), 0u) << c.what;
        const std::string address = LoopbackAddress();
        std::unique_ptr<Running> forge;
        if (c.forgedPerSecond)
            forge = std::make_unique<Running>(
                TAVRINEL_LAN_HOSTILE, std::vector<std::string>{"forge", std::to_string(host.SessionPort()), address,
                                                               "2", std::to_string(c.forgedPerSecond), "30000"});
        if (forge) ASSERT_EQ(forge->Number("FORGING "), 2) << c.what;
        // A loaded machine: its session's thread is held reading the host's first answer.
        LanSettings settings = Loopback(host.DiscoveryPort(), address);
        const uint16_t port = host.SessionPort();
        std::atomic<bool> held{false};
        settings.reading = [&](uint32_t, uint16_t from) {
            if (from == port && !held.exchange(true)) std::this_thread::sleep_for(Ms(c.heldMs));
        };
        LanSession slow(settings);
        int took = 0;
        uint32_t id = JoinWithin(slow, JOIN_WITHIN_MS, took, "slow");
        std::printf("a joiner whose answer to the handshake comes %d ms late, %s: %s after %d ms\n", c.heldMs, c.what,
                    id ? "joined" : "never joined", took);
        EXPECT_TRUE(held) << c.what;
        EXPECT_NE(id, 0u) << c.what;
    }
}

TEST(LanForged, TwoMachinesBehindOneAddressBothJoinBesideRequestsUnderIt) {
    LanSession host(Loopback());
    ASSERT_NE(Hosting(host), 0u);
    const std::string shared = LoopbackAddress();
    Running forge = Hostile({"forge", std::to_string(host.SessionPort()), shared, "2", "2", "30000"});
    ASSERT_EQ(forge.Number("FORGING "), 2);
    std::this_thread::sleep_for(Ms(300));
    LanSession first(Loopback(host.DiscoveryPort(), shared)), second(Loopback(host.DiscoveryPort(), shared));
    int tookFirst = 0, tookSecond = 0;
    uint32_t firstId = JoinWithin(first, JOIN_AT_ONCE_MS, tookFirst, "first");
    uint32_t secondId = JoinWithin(second, JOIN_AT_ONCE_MS, tookSecond, "second");
    std::printf("two machines behind one forged address joined after %d and %d ms\n", tookFirst, tookSecond);
    EXPECT_NE(firstId, 0u);
    EXPECT_NE(secondId, 0u);
    forge.Kill();
}

TEST(LanForged, AConnectionTheGuardDroppedAsksAgainOnlyAfterItsAddressIsHeardAgain) {
    std::atomic<int> trims{0};
    LanSettings settings = Loopback();
    settings.trimming = [&] { ++trims; };
    AnsweringHost played(settings);
    ASSERT_NE(played.honestId, 0u);
    ResidentSampler sampler;
    BusiestThread busiest;
    // From sixteen addresses, connections that park commands and then one too far ahead, and
    // ask again the moment they are dropped.
    Running redrop = Hostile({"redrop", played.Port(), "16", "1100", "6000"}, 16);
    std::atomic<int> longestTrip{0};
    std::thread trips([&] { longestTrip = played.LongestRoundTrip(5000); });
    ASSERT_TRUE(redrop.Wait(30000));
    trips.join();
    const double cores = busiest.Cores(), grown = sampler.GrownMiB();
    const std::string made = redrop.Line("MADE ");
    LanSession late(Loopback(played.host.DiscoveryPort()));
    int took = 0;
    uint32_t lateId = JoinWithin(late, JOIN_WITHIN_MS, took, "late");
    std::printf(
        "connections dropped by the guard asking again from 16 addresses for 6 s: %s; %d trims; longest round trip "
        "%d ms; busiest thread %.2f of a core; the host grew %.1f MiB; a real machine joined after %d ms\n",
        made.c_str(), trims.load(), longestTrip.load(), cores, grown, took);
    // Each address is dropped once and not heard for the rest.
    const size_t at = made.find("DROPPED ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LE(std::atol(made.c_str() + at + 8), 16);
    EXPECT_GE(longestTrip.load(), 0);
    EXPECT_LT(longestTrip.load(), 1000);
    EXPECT_LT(cores, 0.5);
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(grown, 64.0);
#endif
    EXPECT_NE(lateId, 0u);
}

TEST(LanForged, AHostHandsDroppedConnectionsMemoryBackAtMostOnceAnInterval) {
    DrivenClock clock;
    std::atomic<int> trims{0};
    LanSettings settings = Loopback();
    settings.clock = clock.Source();
    settings.trimming = [&] { ++trims; };
    LanSession host(settings);
    ASSERT_NE(Hosting(host), 0u);
    // Sixteen connections, each dropped for what it parked, one after another.
    Running redrop = Hostile({"redrop", std::to_string(host.SessionPort()), "16", "1100", "3000"}, 16);
    ASSERT_TRUE(redrop.Wait(30000));
    const std::string made = redrop.Line("MADE ");
    const size_t at = made.find("DROPPED ");
    const long dropped = at == std::string::npos ? -1 : std::atol(made.c_str() + at + 8);
    const int within = trims;
    // The session's clock stood still: one interval. Past it, what the later drops left is
    // handed back too.
    clock.AdvanceMs(LAN_TRIM_INTERVAL_MS);
    for (auto start = Clock::now(); trims == within && Since(start) < 3000;) std::this_thread::sleep_for(Ms(10));
    std::printf("%ld connections dropped within one interval: %d trims, %d after it\n", dropped, within, trims.load());
    ASSERT_GE(dropped, 2);
    EXPECT_EQ(within, 1);
    EXPECT_EQ(trims.load(), 2) << "the drops after the first are handed back once the interval passed";
}

TEST(LanForged, HandshakesUnderWayHoldNoSlot) {
    // (Every place for handshakes taken within their grace: LanHostile's
    // AMachineArrivingWhileEverySlotIsHeldTakesTheOneHeldLongestWithoutAPlayer.)
    DrivenClock clock;
    LanSettings settings = Loopback();
    settings.clock = clock.Source();
    LanSession host(settings);
    ASSERT_NE(Hosting(host), 0u);
    // Every slot but the place of the next arrival held by connections without a player, each
    // from an address of its own, and three handshakes never completed.
    const int idle = int(LAN_MAX_PLAYERS_LIMIT + LAN_SPARE_CONNECTIONS), pending = 3;
    std::unique_ptr<Running> connections = HostileAt(
        {"idle", std::to_string(host.SessionPort()), Hex(host.Instance()), std::to_string(idle), "30000"}, idle);
    ASSERT_EQ(connections->Number("CONNECTED "), idle);
    std::unique_ptr<Running> asking =
        HostileAt({"pending", std::to_string(host.SessionPort()), std::to_string(pending), "30000"}, pending);
    ASSERT_EQ(asking->Number("ASKED "), pending);
    std::this_thread::sleep_for(Ms(300));
    // The session's clock stands still: nothing gives way, and the place is the real
    // machine's.
    LanSettings honestSettings = Loopback(host.DiscoveryPort());
    honestSettings.replyWaitMs = 1500;
    LanSession honest(honestSettings);
    const bool joined = JoinFirst(honest) != 0;
    std::printf("beside %d connections without a player and %d handshakes, a real machine %s\n", idle, pending,
                joined ? "joined" : "did not join");
    EXPECT_TRUE(joined);
}
