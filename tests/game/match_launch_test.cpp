#include "game/match_launch.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "frontend/game_state.h"
#include "frontend/match_settings.h"
#include "frontend/record_store.h"
#include "frontend/settings_file.h"
#include "frontend/sound_bank.h"
#include "game/game_local.h"
#include "engine/timer.h"
#include "game/net_launch.h"
#include "game/net_session.h"
#include "lan_loopback.h"
#include "game/state_loop.h"
#include "platform/lan_session.h"
#include "platform/messages.h"
#include "platform/sound.h"
#include "support/byte_order.h"
#include "match_fixture.h"
#include "menulib/menu_screen.h"

namespace {

// The screen the match is launched from: asks for the match once, then ends the loop.
class LaunchingScreen : public MenuScreen {
public:
    int32_t Run(RenderDevice*, Font*, Font*, Keyboard*) override {
        ++runs;
        if (runs == 2) menuMusicAfter = GetMenuSounds() && GetMenuSounds()->IsPlaying(0);
        return runs == 1 ? GAMESTATE_GAME : GAMESTATE_QUIT;
    }
    int32_t runs = 0;
    bool menuMusicAfter = false;
};

// Notes whether the match music plays when the match draws its first frame.
class MusicWatchingDevice : public RecordingDevice {
public:
    void Frame(int32_t phase) override {
        RecordingDevice::Frame(phase);
        if (phase != FRAME_BEGIN || !game_local || frames++ > 0) return;
        gameMusicAtFirstFrame = GetGameMusic() && GetGameMusic()->IsPlaying(0);
    }
    int32_t frames = 0;
    bool gameMusicAtFirstFrame = false;
};

class Intro : public MenuScreen {
public:
    int32_t Run(RenderDevice*, Font*, Font*, Keyboard*) override { return next; }
    int32_t next = GAMESTATE_PLAYNOW;
};

struct Launched {
    LoopEnd end = LOOP_END_QUIT_MESSAGE;
    std::string line;  // "Level: ..., PM: ..., Weap: ..." or empty when no match started
    int32_t ammo = -1;
    int32_t launcherRuns = 0;
    bool menuMusicAfter = false;
};

// How the clock moves during a launch: a millisecond at every read, or with real time where
// a host on another thread has to answer before the join wait's minute is over.
enum class Pace { STEPPED, REAL_TIME };

// One launch through the real state loop on the recording device, Esc held so that the
// match ends after its first frame. With `realTimeUntil` the clock moves with real time
// until the event, then a millisecond at every read.
Launched LaunchThroughStateLoop(MatchFixture& m, int32_t playMode, RecordingDevice* device = nullptr,
                                Pace pace = Pace::STEPPED, const std::atomic<bool>* realTimeUntil = nullptr) {
    m.log.enabled = 1;
    if (!device) device = &m.device;
    device->Open(640, 480);
    SetPlayMode(playMode);
    Intro intro;
    LaunchingScreen playNow;
    FrontEnd fe;
    fe.device = device;
    fe.keyboard = &m.keyboard;
    fe.mouse = &m.mouse;
    fe.keys = m.keyboard.keys;
    fe.animationCache = &m.cache;
    fe.log = &m.log;
    fe.screens.intro = &intro;
    fe.screens.playNow = &playNow;
    fe.launchMatch = LaunchMatch;
    match_ammo = -1;
    Launched out;
    MatchFixture::Key(SDL_SCANCODE_ESCAPE, true);
    m.clock.SetAutoStepNs(1'000'000);
    m.clock.FollowRealTime(pace == Pace::REAL_TIME);
    if (realTimeUntil) m.clock.FollowRealTimeUntil(realTimeUntil);
    out.end = RunStateLoop(fe);
    m.clock.FollowRealTime(false);
    m.clock.SetAutoStepNs(0);
    MatchFixture::Key(SDL_SCANCODE_ESCAPE, false);
    out.ammo = match_ammo;
    out.launcherRuns = playNow.runs;
    out.menuMusicAfter = playNow.menuMusicAfter;
    std::string text = ReadWholeFile(m.dir.File("dabber.log"));
    size_t at = text.find("Level: ");
    if (at != std::string::npos) out.line = text.substr(at, text.find('\n', at) - at);
    EXPECT_NE(text.find("Initialized game_local"), std::string::npos);
    return out;
}

std::string Line(int32_t level, int32_t model, int32_t gun) {
    char text[64];
    std::snprintf(text, sizeof text, "Level: %d, PM: %d, Weap: %d", level, model, gun);
    return text;
}

}  // namespace

TEST(MatchLaunch, ParameterTablePerPlayMode) {
    MatchFixture m;
    SetSelectedArena(2);  // arena position 2 is level 4
    SetSelectedWeapon(3);
    const WeaponRecord* weapon = GetWeaponStore().Get(3);
    const PlayerRecord* player = GetPlayerStore().Get(GetSelectedPlayer());
    ASSERT_TRUE(weapon && player);
    struct Case {
        int32_t mode, gameType, points;
    } cases[] = {{PLAYMODE_CTF, GAMETYPE_CTF, 3},
                 {PLAYMODE_ASSASSIN, GAMETYPE_ASSASSIN, 3},
                 {PLAYMODE_ATTACK_DEFEND, GAMETYPE_ATTACK_DEFEND, 2},
                 {PLAYMODE_FREE_FOR_ALL, GAMETYPE_FFA, 12}};
    for (const Case& c : cases) {
        MatchParameters p = OfflineMatchParameters(c.mode, 0);
        EXPECT_EQ(p.gameType, c.gameType) << c.mode;
        EXPECT_EQ(p.pointsToWin, c.points) << c.mode;
        EXPECT_EQ(p.minutes, 20) << c.mode;
        EXPECT_EQ(p.level, 4) << c.mode;
        EXPECT_EQ(p.characterModel, player->model) << c.mode;
        EXPECT_EQ(p.gunModel, weapon->gunModel) << c.mode;
        EXPECT_EQ(p.ammunition, weapon->hopper) << c.mode;
        EXPECT_EQ(GetSelectedArena(), 2) << "only Arcade moves the arena";
    }
    for (uint32_t seed : {1u, 77u, 4242u}) {
        MatchParameters p = OfflineMatchParameters(PLAYMODE_ARCADE, seed);
        EXPECT_EQ(p.gameType, GAMETYPE_FFA);
        EXPECT_EQ(p.pointsToWin, 12);
        EXPECT_EQ(p.minutes, 20);
        EXPECT_EQ(p.ammunition, 120);
        ASSERT_TRUE(p.level >= 0 && p.level <= 4);
        EXPECT_TRUE(p.characterModel >= 0 && p.characterModel <= 3);
        EXPECT_TRUE(p.gunModel >= 0 && p.gunModel <= 2);
        const int32_t arenaOfLevel[5] = {3, 0, 1, 4, 2};
        EXPECT_EQ(GetSelectedArena(), arenaOfLevel[p.level]) << "the arena chooser shows the level played";
    }
}

TEST(MatchLaunch, ArenaPositionsAndLevels) {
    const int32_t levels[5] = {1, 2, 4, 0, 3};
    for (int32_t arena = 0; arena < 5; ++arena) {
        EXPECT_EQ(LevelForArena(arena), levels[arena]);
        EXPECT_EQ(ArenaForLevel(levels[arena]), arena);
    }
    EXPECT_EQ(LevelForArena(5), -1);
    EXPECT_EQ(LevelForArena(-1), -1);
}

TEST(MatchLaunch, DamagedRecordBytesPlayTheFirstModelAndGun) {
    MatchFixture m;
    SetSelectedArena(0);
    SetSelectedWeapon(1);
    WeaponRecord weapon = *GetWeaponStore().Get(1);
    weapon.gunModel = 7;
    GetWeaponStore().Set(1, weapon);
    PlayerRecord player = *GetPlayerStore().Get(GetSelectedPlayer());
    player.model = 0xC8;  // negative as a signed byte
    GetPlayerStore().Set(GetSelectedPlayer(), player);
    MatchParameters p = OfflineMatchParameters(PLAYMODE_FREE_FOR_ALL, 0);
    EXPECT_EQ(p.characterModel, 0);
    EXPECT_EQ(p.gunModel, 0);
}

TEST(MatchLaunch, OfflineModesPlayThroughTheStateLoopAndReturn) {
    for (int32_t mode : {PLAYMODE_CTF, PLAYMODE_ASSASSIN, PLAYMODE_ATTACK_DEFEND, PLAYMODE_FREE_FOR_ALL}) {
        MatchFixture m;
        SetSelectedArena(3);  // level 0
        SetSelectedWeapon(2);
        const WeaponRecord weapon = *GetWeaponStore().Get(2);
        const PlayerRecord player = *GetPlayerStore().Get(GetSelectedPlayer());
        Launched l = LaunchThroughStateLoop(m, mode);
        EXPECT_EQ(l.line, Line(0, player.model, weapon.gunModel)) << mode;
        EXPECT_EQ(l.ammo, weapon.hopper) << mode << ": the selected weapon's hopper";
        EXPECT_EQ(l.launcherRuns, 2) << mode << ": back to the launching screen";
        EXPECT_EQ(game_local, nullptr);
    }
}

// Textures released once a quit signal has come: the first such release notes whether the
// settings were written by then.
class QuitWatchingTextures : public RecordingTextureManager {
public:
    using RecordingTextureManager::RecordingTextureManager;
    void Release(Texture* texture) override {
        Note();
        RecordingTextureManager::Release(texture);
    }
    void ReleaseAll() override {
        Note();
        RecordingTextureManager::ReleaseAll();
    }
    void Note() {
        if (!platform::QuitSignalled() || released) return;
        released = true;
        writtenBefore = std::filesystem::exists(SETTINGS_FILE_NAME);
    }
    bool released = false, writtenBefore = false;
};

// Raises a quit signal at the end of the match's first frame (the level loaded, the match
// playing) and moves the working folder to `saves` from then on, where the way out writes the
// settings.
class QuitInTheMatchDevice : public RecordingDevice {
public:
    explicit QuitInTheMatchDevice(std::string saves) : saves(std::move(saves)) { textureManager = &watching; }
    void Frame(int32_t phase) override {
        RecordingDevice::Frame(phase);
        if (phase != FRAME_END || !game_local || raised) return;
        raised = true;
        std::filesystem::current_path(saves);
        platform::QuitOnSignals();
        std::raise(SIGTERM);
    }
    std::string saves;
    bool raised = false;
    QuitWatchingTextures watching{&log};
};

// Told to end in a match, the launch writes the files before the level and its textures are
// released (in a process of its own: the flag stays raised): a way out cut short while the
// level goes loses nothing.
TEST(MatchLaunch, AQuitSignalInTheMatchWritesTheFilesBeforeTheLevelIsReleased) {
    MatchFixture m;
    SetSelectedArena(3);
    // A value no earlier save of this process wrote, so that the settings differ.
    SetMusicVolume(0.3125f);
    QuitInTheMatchDevice device(m.dir.path().string());
    EXPECT_EXIT(
        {
            LaunchThroughStateLoop(m, PLAYMODE_ARCADE, &device);
            std::fprintf(stderr, "quit raised %d, textures released after %d, written before %d\n", int(device.raised),
                         int(device.watching.released), int(device.watching.writtenBefore));
            std::_Exit(device.raised && device.watching.released && device.watching.writtenBefore ? 0 : 1);
        },
        testing::ExitedWithCode(0), "written before 1");
}

TEST(MatchLaunch, ArcadeThroughTheStateLoopSetsTheArenaToTheLevelPlayed) {
    MatchFixture m;
    SetSelectedArena(-5);
    Launched l = LaunchThroughStateLoop(m, PLAYMODE_ARCADE);
    int32_t level = -1, model = -1, gun = -1;
    ASSERT_EQ(std::sscanf(l.line.c_str(), "Level: %d, PM: %d, Weap: %d", &level, &model, &gun), 3) << l.line;
    ASSERT_TRUE(level >= 0 && level <= 4);
    EXPECT_EQ(GetSelectedArena(), ArenaForLevel(level));
    EXPECT_EQ(l.ammo, 120);
    EXPECT_EQ(l.launcherRuns, 2);
}

TEST(MatchLaunch, ArenaOutsideTheListPlaysNoMatch) {
    MatchFixture m;
    SetSelectedArena(9);
    Launched l = LaunchThroughStateLoop(m, PLAYMODE_FREE_FOR_ALL);
    EXPECT_EQ(l.line, "");
    EXPECT_EQ(l.launcherRuns, 2);
}

TEST(MatchLaunch, MultiplayerWithoutASessionLayerPlaysNoMatchAndKeepsTheError) {
    MatchFixture m;
    SetSelectedArena(0);
    platform::LanSettings bad = Loopback(0);
    bad.discoveryAddress = "not an address";
    SetNetSessionSettings(bad);
    Launched l = LaunchThroughStateLoop(m, PLAYMODE_MULTIPLAYER);
    SetNetSessionSettings(platform::LanSettings{});
    EXPECT_EQ(l.line, "");
    EXPECT_EQ(network_failed, 1) << "the Play Now screen shows its error";
    EXPECT_EQ(l.launcherRuns, 2);
    EXPECT_FALSE(l.menuMusicAfter) << "the launch leaves the menu music to the screens";
    network_failed = 0;
}

TEST(MatchLaunch, MultiplayerHostPlaysFreeForAllOnARandomLevelAndClosesTheSession) {
    MatchFixture m;
    platform::LanSession other(Loopback(0));
    ASSERT_EQ(other.Host("other", platform::MakeRandomGuid(), 0, 8), platform::DP_OK);
    SetNetSessionSettings(Loopback(other.DiscoveryPort()));
    Launched l = LaunchThroughStateLoop(m, PLAYMODE_MULTIPLAYER);
    SetNetSessionSettings(platform::LanSettings{});
    int32_t level = -1, model = -1, gun = -1;
    ASSERT_EQ(std::sscanf(l.line.c_str(), "Level: %d, PM: %d, Weap: %d", &level, &model, &gun), 3) << l.line;
    EXPECT_TRUE(level >= 0 && level <= 4);
    EXPECT_EQ(l.ammo, 120);
    EXPECT_EQ(l.launcherRuns, 2);
    EXPECT_EQ(network_failed, 0);
}

TEST(MatchLaunch, HostingFailureEndsTheStateLoop) {
    MatchFixture m;
    platform::LanSession other(Loopback(0));
    ASSERT_EQ(other.Host("other", platform::MakeRandomGuid(), 0, 8), platform::DP_OK);
    platform::LanSettings settings = Loopback(other.DiscoveryPort());
    settings.bindAddress = "192.0.2.1";  // no address of this machine
    SetNetSessionSettings(settings);
    Launched l = LaunchThroughStateLoop(m, PLAYMODE_MULTIPLAYER);
    SetNetSessionSettings(platform::LanSettings{});
    EXPECT_EQ(l.end, LOOP_END_LATCH);
    EXPECT_EQ(l.launcherRuns, 1) << "no screen after the failed launch";
    EXPECT_EQ(l.line, "");
}

TEST(MatchLaunch, AClientWhoseHostNeverAnswersGivesUpAndReturnsToPlayNow) {
    MatchFixture m;
    platform::LanSession silent(Loopback(0));
    ASSERT_EQ(silent.Host(NET_SESSION_NAME, DABBER_APPLICATION_GUID, 0, 8), platform::DP_OK);
    SetNetSessionSettings(Loopback(silent.DiscoveryPort()));
    uint32_t before = uint32_t(hires_timer.GetMilliseconds());
    Launched l = LaunchThroughStateLoop(m, PLAYMODE_MULTIPLAYER);
    uint32_t waited = uint32_t(hires_timer.GetMilliseconds()) - before;
    SetNetSessionSettings(platform::LanSettings{});
    EXPECT_EQ(l.line, "") << "no match without the host's offer";
    EXPECT_GE(waited, 60000u);
    EXPECT_EQ(l.launcherRuns, 2);
    EXPECT_EQ(network_failed, 0) << "menu music comes back";
}

namespace {

TEST(MatchLaunch, TheMatchMusicPlaysDuringTheMatchAndTheMenuMusicAfterIt) {
    MatchFixture m;
    // Nothing plays without a sound output: outside ctest's environment the program needs
    // SDL_AUDIODRIVER=dummy where the machine has no sound server.
    ASSERT_TRUE(platform::OpenSoundDevice()) << "no sound output (SDL_AUDIODRIVER=dummy is expected)";
    SetSelectedArena(3);
    if (MenuSoundBank* menu = GetMenuSounds()) menu->Play(0, false, 1.0f);
    MusicWatchingDevice device;
    Launched l = LaunchThroughStateLoop(m, PLAYMODE_FREE_FOR_ALL, &device);
    ASSERT_NE(l.line, "");
    EXPECT_TRUE(device.gameMusicAtFirstFrame) << "the launch started the match music";
    EXPECT_TRUE(l.menuMusicAfter);
    FreeMenuSounds();
}

// A "Dabber Session" host of the test's own that answers every join request with `reply`
// (level, points to win, game type as they travel), from its session player; `answered`
// once the first answer went out.
class OfferingHost {
public:
    OfferingHost(int32_t level, int32_t points, int32_t gameType) : session(Loopback(0)) {
        EXPECT_EQ(session.Host(NET_SESSION_NAME, DABBER_APPLICATION_GUID, 0, 8), platform::DP_OK);
        EXPECT_EQ(session.CreatePlayer("HOST", 0, id), platform::DP_OK);
        uint8_t offer[JOIN_REPLY_SIZE];
        EncodeHeader(offer, id, MSG_JOIN_REPLY);
        WriteLE32(offer + 8, uint32_t(level));
        WriteLE32(offer + 12, uint32_t(points));
        WriteLE32(offer + 16, uint32_t(gameType));
        WriteLE32(offer + 20, 0);
        answering = std::thread([this, offer] {
            while (!stop) {
                uint8_t buffer[NET_RECEIVE_BUFFER_SIZE];
                uint32_t from = 0, to = 0;
                size_t size = sizeof buffer;
                if (session.Receive(from, to, platform::DPRECEIVE_ALL, buffer, size) != platform::DP_OK) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                if (from != 0 && size == NET_HEADER_SIZE && ReadLE32(buffer + 4) == MSG_JOIN_REQUEST) {
                    ++offers;
                    if (session.Send(id, from, platform::DPSEND_GUARANTEED, offer, sizeof offer) == platform::DP_OK)
                        answered = true;
                }
            }
        });
    }
    ~OfferingHost() {
        stop = true;
        answering.join();
    }
    platform::LanSession session;
    uint32_t id = 0;
    std::atomic<bool> stop{false};
    std::atomic<int32_t> offers{0};
    std::atomic<bool> answered{false};
    std::thread answering;
};

// Whatever game type the offer names, a client plays it as a free-for-all: the types of the
// rules, and values that name none (which leave the game type as it was), alike.
TEST(MatchLaunch, AClientPlaysTheHostsOfferedLevelAndPointsToWin) {
    for (int32_t gameType : {int32_t(GAMETYPE_FFA), int32_t(GAMETYPE_CTF), 7, -2, int32_t(GAMETYPE_NONE)}) {
        SCOPED_TRACE(gameType);
        MatchFixture m;
        OfferingHost host(2, 7, gameType);
        SetNetSessionSettings(Loopback(host.session.DiscoveryPort()));
        Launched l = LaunchThroughStateLoop(m, PLAYMODE_MULTIPLAYER, nullptr, Pace::REAL_TIME);
        SetNetSessionSettings(platform::LanSettings{});
        int32_t level = -1, model = -1, gun = -1;
        ASSERT_EQ(std::sscanf(l.line.c_str(), "Level: %d, PM: %d, Weap: %d", &level, &model, &gun), 3) << l.line;
        EXPECT_EQ(level, 2);
        EXPECT_GE(host.offers.load(), 1);
        EXPECT_EQ(l.launcherRuns, 2);
    }
}

// The host answers in real time, however busy the machine; the clock then steps, so that the
// wait for an offer the client refuses runs out at once.
TEST(MatchLaunch, AnOfferOutsideTheArenasOrPointsOrOfNoGamePlaysNoMatch) {
    struct Case {
        int32_t level, points, gameType;
    } cases[] = {{5, 12, 3}, {-1, 12, 3}, {0, 0, 3}, {0, -4, 3}, {0, 12, NET_GAME_TYPE_NONE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level * 1000 + c.points * 10 + c.gameType);
        MatchFixture m;
        OfferingHost host(c.level, c.points, c.gameType);
        SetNetSessionSettings(Loopback(host.session.DiscoveryPort()));
        Launched l = LaunchThroughStateLoop(m, PLAYMODE_MULTIPLAYER, nullptr, Pace::STEPPED, &host.answered);
        SetNetSessionSettings(platform::LanSettings{});
        EXPECT_EQ(l.line, "") << "no match on such an offer";
        EXPECT_GE(host.offers.load(), 1);
        EXPECT_EQ(l.launcherRuns, 2);
    }
}

}  // namespace

// Whatever level a match plays (a network client plays the host's), the player's arena
// choice is the same after it; the match's sky follows the level played.
TEST(MatchLaunch, AMatchLeavesTheArenaChoiceAsItWas) {
    const int32_t arenaOfLevel[5] = {3, 0, 1, 4, 2};
    const struct { int32_t chosen, level; } cases[] = {{0, 4}, {2, 1}, {-1, 0}};
    for (const auto& c : cases) {
        MatchFixture m;
        SetSelectedArena(c.chosen);
        ASSERT_TRUE(m.Start(c.level, GAMETYPE_FFA)) << c.level;
        EXPECT_EQ(m.game->skyArena, arenaOfLevel[c.level]) << c.level;
        EXPECT_EQ(GetSelectedArena(), c.chosen) << "level " << c.level;
        m.Frames(3);
        m.game.reset();
        EXPECT_EQ(GetSelectedArena(), c.chosen) << "level " << c.level;
    }
    SetSelectedArena(0);
}
