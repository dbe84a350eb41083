// The multiplayer launch's network set-up, two match objects of one process on loopback.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "common/temp_dir.h"
#include "frontend/game_state.h"
#include "game/game_local.h"
#include "game/net_launch.h"

namespace {

platform::LanSettings Loopback(uint16_t port) {
    platform::LanSettings settings;
    settings.discoveryAddress = "127.255.255.255";
    settings.discoveryPort = port;
    settings.enumerateMs = 200;
    return settings;
}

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

}  // namespace
