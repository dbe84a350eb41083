// The multiplayer launch's network set-up, two match objects of one process on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/temp_dir.h"
#include "frontend/game_state.h"
#include "game/game_local.h"
#include "engine/timer.h"
#include "game/match_launch.h"
#include "game/net_launch.h"
#include "game/net_messages.h"
#include "lan_loopback.h"
#include "platform/lan_wire.h"
#include "platform/messages.h"

namespace {

struct Settings {
    explicit Settings(const platform::LanSettings& s) { SetNetSessionSettings(s); }
    ~Settings() { ResetNetSessionSettings(); }
};

TEST(NetLaunch, TheComputerNameBecomesThePlayersName) {
    struct Case {
        std::string computer, player;
    } cases[] = {{"", "Unknown"},
                 {"A", "Unknown"},
                 {"AB", "AB"},
                 {"DESKTOP-4F2", "DESKTOP-4F2"},
                 {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO"},
                 {std::string("A\0BC", 4), "Unknown"}};
    for (const Case& c : cases) EXPECT_EQ(NetworkPlayerName(c.computer), c.player) << c.computer;
}

TEST(NetLaunch, TheFirstMachineHostsDabberSessionAndTheSecondJoinsIt) {
    ScopedWorkingDir here(TAVRINEL_RUN_DIR);
    // A port of this test's own, taken by a host of another application; the game's hosts
    // share it as the machines of a LAN share theirs.
    platform::LanSession other(Loopback(0));
    ASSERT_EQ(other.Host("other", platform::MakeRandomGuid(), 0, 8), platform::DP_OK);
    Settings settings(Loopback(other.DiscoveryPort()));
    GameLocal first(nullptr), second(nullptr);
    NetLaunch firstLaunch, secondLaunch;
    ASSERT_EQ(SetUpNetwork(&first, firstLaunch), NET_SETUP_HOSTING);
    EXPECT_EQ(first.isHost, 1);
    EXPECT_EQ(first.isNetworkGame, 1);
    EXPECT_EQ(first.netSession, firstLaunch.session.get());
    EXPECT_STREQ(first.session.name, "Dabber Session");
    EXPECT_EQ(first.session.maxPlayers, 8u);
    EXPECT_NE(first.localSessionPlayer.id, 0u);
    EXPECT_EQ(firstLaunch.session->play->DiscoveryPort(), other.DiscoveryPort());
    ASSERT_EQ(SetUpNetwork(&second, secondLaunch), NET_SETUP_JOINED);
    EXPECT_EQ(second.isHost, 0);
    EXPECT_STREQ(second.session.name, "Dabber Session");
    EXPECT_TRUE(second.session.application == DABBER_APPLICATION_GUID);
    EXPECT_NE(second.localSessionPlayer.id, first.localSessionPlayer.id);
    // The joining machine lists both players, the host's first.
    EXPECT_EQ(second.netSession->PlayerCount(), 2);
    EXPECT_EQ(second.sessionPlayers[0].id, first.localSessionPlayer.id);
    EXPECT_EQ(second.sessionPlayers[1].id, second.localSessionPlayer.id);
    EXPECT_STREQ(second.sessionPlayers[1].name, second.localSessionPlayer.name);
    EXPECT_GE(std::strlen(second.localSessionPlayer.name), 2u);
    TearDownNetwork(secondLaunch);
    TearDownNetwork(firstLaunch);
}

TEST(NetLaunch, AJoinerWhoseSlotJustCreatedAPlayerAsksAgainOnceTheSlotMay) {
    ScopedWorkingDir here(TAVRINEL_RUN_DIR);
    // The host's clock stands still until the test moves it.
    std::atomic<uint64_t> now{1000};
    platform::LanSettings hostSettings = Loopback(0);
    hostSettings.clock = [&now] { return now.load(); };
    platform::LanSession host(hostSettings);
    ASSERT_EQ(host.Host("Dabber Session", DABBER_APPLICATION_GUID, 0, 8), platform::DP_OK);
    uint32_t hostId = 0;
    ASSERT_EQ(host.CreatePlayer("host", 0, hostId), platform::DP_OK);
    // A machine took the host's first connection slot, created its player there and left.
    {
        platform::LanSession before(Loopback(host.DiscoveryPort()));
        std::vector<platform::LanSessionInfo> found;
        ASSERT_EQ(before.EnumSessions(platform::Guid(), found), platform::DP_OK);
        ASSERT_EQ(found.size(), 1u);
        ASSERT_EQ(before.Join(found[0].instance), platform::DP_OK);
        uint32_t id = 0;
        ASSERT_EQ(before.CreatePlayer("before", 0, id), platform::DP_OK);
        before.Close();
    }
    std::vector<platform::LanPlayerInfo> players;
    for (int i = 0; i < 500 && (host.EnumPlayers(0, players), players.size() != 1); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(players.size(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // its slot is free
    // The joiner takes that slot: its creation is refused, a second by the host's clock too soon.
    Settings settings(Loopback(host.DiscoveryPort()));
    GameLocal game(nullptr);
    NetLaunch launch;
    for (int32_t i = 0; i < NET_NAMED_SESSIONS; ++i) launch.table[i].name = launch.tableNames[i];
    launch.session = std::make_unique<NetSession>();
    ASSERT_TRUE(launch.session->Connect(nullptr));
    ASSERT_TRUE(launch.session->EnumSessions(launch.table, NET_SESSION_TABLE_SIZE, DABBER_APPLICATION_GUID));
    ASSERT_EQ(launch.session->SessionCount(), 1);
    launch.sessionRecord = launch.table[0];
    launch.nextSession = 1;
    launch.joinStart = launch.tryStart = uint32_t(hires_timer.GetMilliseconds());
    ASSERT_TRUE(launch.session->JoinSession(launch.sessionRecord));
    // Before the clock moves, the host lists its own player only: the first creation was
    // refused.
    size_t beforeTheClock = 0;
    std::thread later([&now, &host, &beforeTheClock] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::vector<platform::LanPlayerInfo> listed;
        host.EnumPlayers(0, listed);
        beforeTheClock = listed.size();
        now += platform::LAN_PEER_CREATE_INTERVAL_MS;
    });
    CreateLocalPlayer(&game, launch);
    later.join();
    EXPECT_EQ(beforeTheClock, 1u) << "the creation asked for too soon was refused";
    EXPECT_TRUE(launch.playerCreated);
    EXPECT_NE(game.localSessionPlayer.id, 0u);
    host.EnumPlayers(0, players);
    EXPECT_EQ(players.size(), 2u);
    TearDownNetwork(launch);
}

TEST(NetLaunch, NoSessionLayerSetsTheNetworkFailure) {
    ScopedWorkingDir here(TAVRINEL_RUN_DIR);
    GameLocal game(nullptr);
    NetLaunch launch;
    platform::LanSettings bad = Loopback(0);
    bad.discoveryAddress = "not an address";
    Settings settings(bad);
    network_failed = 0;
    EXPECT_EQ(SetUpNetwork(&game, launch), NET_SETUP_FAILED);
    EXPECT_EQ(network_failed, 1);
    EXPECT_EQ(game.netSession, nullptr);
    network_failed = 0;
}

TEST(NetLaunch, AHostThatCannotOpenItsSessionEndsTheProgram) {
    ScopedWorkingDir here(TAVRINEL_RUN_DIR);
    // A host of another application answers no query of ours: the port is only somewhere to ask.
    platform::LanSession other(Loopback(0));
    ASSERT_EQ(other.Host("other", platform::MakeRandomGuid(), 0, 8), platform::DP_OK);
    platform::LanSettings settings = Loopback(other.DiscoveryPort());
    settings.bindAddress = "192.0.2.1";  // no address of this machine
    Settings use(settings);
    GameLocal game(nullptr);
    NetLaunch launch;
    network_failed = 0;
    EXPECT_EQ(SetUpNetwork(&game, launch), NET_SETUP_HOST_FAILED);
    EXPECT_EQ(network_failed, 0);
    EXPECT_EQ(game.isHost, 1);
}

// A quit signal while the machine asks for sessions (in a process of its own: the flag
// stays raised) ends the set-up without a session: the program ends rather than hosts one.
TEST(NetLaunch, AQuitSignalWhileAskingHostsNoSession) {
    ScopedWorkingDir here(TAVRINEL_RUN_DIR);
    // A host of another application answers no query of ours: the port is only somewhere to ask.
    platform::LanSession other(Loopback(0));
    ASSERT_EQ(other.Host("other", platform::MakeRandomGuid(), 0, 8), platform::DP_OK);
    Settings settings(Loopback(other.DiscoveryPort()));
    EXPECT_EXIT(
        {
            platform::QuitOnSignals();
            std::raise(SIGTERM);
            GameLocal game(nullptr);
            NetLaunch launch;
            const NetSetup setup = SetUpNetwork(&game, launch);
            const bool hosting = launch.session && launch.session->play && launch.session->play->IsHost();
            std::fprintf(stderr, "setup %d, hosting %d, isHost %d\n", int(setup), int(hosting), int(game.isHost));
            std::_Exit(setup == NET_SETUP_NO_SESSION && !hosting && !game.isHost ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "setup 4, hosting 0, isHost 0");
}

}  // namespace

namespace {

// A host's match that answers a join request only once the asking player has been there
// `lateMs` (a host slower than a joiner's first tries), or never (`lateMs` < 0): its
// session answers the join and the creation at once, as the session layer does. Its
// session thread can be held, as on a stalled machine.
struct AnsweringHost {
    std::mutex lock;
    std::condition_variable changed;
    bool holding = false, held = false;
    platform::LanSession session;
    uint32_t id = 0;
    std::atomic<bool> stopping{false};
    std::thread loop, holder;
    AnsweringHost(uint16_t discoveryPort, int lateMs, uint32_t seats = 8) : session(Holdable(discoveryPort)) {
        EXPECT_EQ(session.Host("Dabber Session", DABBER_APPLICATION_GUID, 0, seats), platform::DP_OK);
        EXPECT_EQ(session.CreatePlayer("host", 0, id), platform::DP_OK);
        loop = std::thread([this, lateMs] {
            std::map<uint32_t, std::chrono::steady_clock::time_point> created;
            uint8_t buffer[4096];
            while (!stopping) {
                uint32_t from = 0, to = 0;
                size_t size = sizeof buffer;
                if (session.Receive(from, to, platform::DPRECEIVE_ALL, buffer, size) != platform::DP_OK) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                const auto now = std::chrono::steady_clock::now();
                if (from == 0 && size >= 12 && ReadWord(buffer) == platform::DPSYS_CREATEPLAYERORGROUP)
                    created[ReadWord(buffer + 8)] = now;
                if (from == 0 || lateMs < 0 || size < 8 || ReadWord(buffer + 4) != MSG_JOIN_REQUEST) continue;
                auto it = created.find(from);
                if (it == created.end() || now - it->second < std::chrono::milliseconds(lateMs)) continue;
                uint8_t reply[JOIN_REPLY_SIZE];
                EncodeJoinReply(id, JoinReply{2, 7, 3}, reply);
                session.Send(id, from, platform::DPSEND_GUARANTEED, reply, sizeof reply);
            }
        });
    }
    ~AnsweringHost() {
        if (holder.joinable()) holder.join();
        stopping = true;
        loop.join();
    }
    platform::LanSettings Holdable(uint16_t discoveryPort) {
        platform::LanSettings settings = Loopback(discoveryPort);
        settings.reading = [this](uint32_t, uint16_t) {
            std::unique_lock<std::mutex> guard(lock);
            if (!holding) return;
            held = true;
            changed.notify_all();
            changed.wait(guard, [this] { return !holding; });
        };
        return settings;
    }
    // Holds the session thread (neither connections nor queries are served) from now for
    // `ms`, on a datagram to the session's port.
    void HoldFor(int ms) {
        {
            std::lock_guard<std::mutex> guard(lock);
            holding = true;
        }
        int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(session.SessionPort());
        const uint8_t junk = 0;
        sendto(sock, &junk, 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        close(sock);
        {
            std::unique_lock<std::mutex> guard(lock);
            EXPECT_TRUE(changed.wait_for(guard, std::chrono::seconds(3), [this] { return held; }));
        }
        holder = std::thread([this, ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            {
                std::lock_guard<std::mutex> guard(lock);
                holding = false;
            }
            changed.notify_all();
        });
    }
    static uint32_t ReadWord(const uint8_t* p) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
};

// Answers every enumeration query on `discoveryPort` naming `host`'s session at a port
// nobody serves (a socket that reads nothing holds it).
struct DeadSession {
    int listening = -1, dead = -1;
    std::atomic<bool> stopping{false};
    std::thread loop;
    DeadSession(uint16_t discoveryPort, platform::LanSession& host) {
        dead = Bound(0);
        sockaddr_in at{};
        socklen_t length = sizeof at;
        getsockname(dead, reinterpret_cast<sockaddr*>(&at), &length);
        const uint16_t port = ntohs(at.sin_port);
        // The host's answer, its port changed and its instance another.
        int asking = Bound(0);
        std::vector<uint8_t> query;
        for (uint32_t word : {platform::lan::QUERY_MAGIC, platform::lan::WIRE_VERSION})
            platform::lan::Put32(query, word);
        query.resize(24, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(discoveryPort);
        sendto(asking, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        pollfd wait{asking, POLLIN, 0};
        uint8_t got[600];
        ssize_t size = poll(&wait, 1, 3000) == 1 ? recv(asking, got, sizeof got, 0) : -1;
        close(asking);
        EXPECT_GT(size, 56);
        std::vector<uint8_t> answer(got, got + std::max<ssize_t>(size, 56));
        answer[8] ^= 0xFF;
        answer[52] = uint8_t(port);
        answer[53] = uint8_t(port >> 8);
        (void)host;
        listening = Bound(discoveryPort);
        loop = std::thread([this, answer] {
            while (!stopping) {
                pollfd fd{listening, POLLIN, 0};
                if (poll(&fd, 1, 20) != 1) continue;
                uint8_t in[64];
                sockaddr_in from{};
                socklen_t fromLength = sizeof from;
                if (recvfrom(listening, in, sizeof in, 0, reinterpret_cast<sockaddr*>(&from), &fromLength) == 24)
                    sendto(listening, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
            }
        });
    }
    ~DeadSession() {
        stopping = true;
        loop.join();
        close(listening);
        close(dead);
    }
    static int Bound(uint16_t port) {
        int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int yes = 1;
        if (port) setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(port ? INADDR_ANY : INADDR_LOOPBACK);
        at.sin_port = htons(port);
        EXPECT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        return sock;
    }
};

TEST(NetLaunch, AJoinerWaitsLongerAtEachTryForAHostSlowerThanItsFirstTries) {
    ScopedWorkingDir here(TAVRINEL_RUN_DIR);
    // Beside a session that never answers, a host whose match answers a player 1.5 s after
    // its creation: longer than a joiner's first tries wait while another session is left.
    AnsweringHost silent(0, -1);
    AnsweringHost slow(silent.session.DiscoveryPort(), 1500);
    Settings settings(Loopback(silent.session.DiscoveryPort()));
    GameLocal game(nullptr);
    NetLaunch launch;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(SetUpNetwork(&game, launch), NET_SETUP_JOINED);
    MatchParameters p = MultiplayerMatchParameters(&game, &launch, NET_SETUP_JOINED);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("a joiner reached a host answering 1.5 s after each creation after %lld ms\n", (long long)took);
    EXPECT_EQ(p.gameType, GAMETYPE_FFA) << "the slow host's offer came";
    EXPECT_EQ(p.level, 2);
    EXPECT_EQ(p.pointsToWin, 7);
    EXPECT_TRUE(game.session.instance == slow.session.Instance());
    TearDownNetwork(launch);
}

}  // namespace

namespace {

TEST(NetLaunch, AMachineAsksForAFewSecondsBeforeItHostsSoAStalledHostIsHeard) {
    ScopedWorkingDir here(TAVRINEL_RUN_DIR);
    // The host's machine stalled for three seconds as the joiner starts asking.
    AnsweringHost host(0, 0);
    Settings settings(Loopback(host.session.DiscoveryPort()));
    host.HoldFor(3000);
    GameLocal game(nullptr);
    NetLaunch launch;
    EXPECT_EQ(SetUpNetwork(&game, launch), NET_SETUP_JOINED) << "it joined rather than hosted";
    EXPECT_TRUE(game.session.instance == host.session.Instance());
    TearDownNetwork(launch);
}

TEST(NetLaunch, AJoinThatFailsAtTheTransportIsFollowedByAnotherAskingThatHearsTheHost) {
    ScopedWorkingDir here(TAVRINEL_RUN_DIR);
    // The host's machine stalled for four seconds as the joiner asks: it hears only a
    // session nobody serves, and its join there fails.
    AnsweringHost host(0, 0);
    DeadSession dead(host.session.DiscoveryPort(), host.session);
    Settings settings(Loopback(host.session.DiscoveryPort()));
    host.HoldFor(4000);
    GameLocal game(nullptr);
    NetLaunch launch;
    EXPECT_EQ(SetUpNetwork(&game, launch), NET_SETUP_JOINED) << "it asked again and joined the host";
    EXPECT_TRUE(game.session.instance == host.session.Instance());
    TearDownNetwork(launch);
}

TEST(NetLaunch, AMachineThatHearsOnlyAFullSessionWaitsForASeatBeforeItHosts) {
    ScopedWorkingDir here(TAVRINEL_RUN_DIR);
    AnsweringHost host(0, 0, 2);
    // The second seat taken by a machine that leaves three seconds after the time a machine
    // asks before it hosts.
    platform::LanSettings fillerSettings = Loopback(host.session.DiscoveryPort());
    platform::LanSession filler(fillerSettings);
    std::vector<platform::LanSessionInfo> found;
    ASSERT_EQ(filler.EnumSessions(DABBER_APPLICATION_GUID, found), platform::DP_OK);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(filler.Join(found[0].instance), platform::DP_OK);
    uint32_t fillerId = 0;
    ASSERT_EQ(filler.CreatePlayer("filler", 0, fillerId), platform::DP_OK);
    std::thread leaving([&filler] {
        std::this_thread::sleep_for(std::chrono::milliseconds(NET_ASKING_BEFORE_HOSTING_MS + 3000));
        filler.Close();
    });
    Settings settings(Loopback(host.session.DiscoveryPort()));
    GameLocal game(nullptr);
    NetLaunch launch;
    const int32_t setup = SetUpNetwork(&game, launch);
    leaving.join();
    EXPECT_EQ(setup, NET_SETUP_JOINED) << "it waited for the seat rather than hosted";
    EXPECT_TRUE(game.session.instance == host.session.Instance());
    TearDownNetwork(launch);
}

}  // namespace
