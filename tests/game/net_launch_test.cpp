// The multiplayer launch's network set-up, two match objects of one process on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "common/temp_dir.h"
#include "frontend/game_state.h"
#include "game/game_local.h"
#include "engine/timer.h"
#include "game/net_launch.h"
#include "lan_loopback.h"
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
