// The game told to end by a signal, as a desktop logout or a kill does: wherever it is (a
// logo screen, the intro, a menu, a screen taking text, a match, the wait for a host's
// reply) it ends with exit code 0, its settings and records written, as after WM_QUIT.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

#include "e2e/game_run.h"
#include "e2e/match_run.h"
#include "e2e/screen_walk.h"
#include "frontend/game_state.h"
#include "frontend/main_menu_screen.h"
#include "frontend/play_now_screen.h"
#include "frontend/player_select_screen.h"
#include "frontend/records.h"
#include "frontend/settings_file.h"
#include "lan/hostile.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A settings file the run reads and must replace: a weapon and an arena saved (every run
// starts them at the first) and bytes past the 32 of the settings, which a save drops.
void WriteSettingsToReplace(const GameCopy& copy) {
    SavedSettings kept;
    kept.selectedWeapon = 4;
    kept.selectedArena = 5;
    uint8_t bytes[SAVED_SETTINGS_SIZE];
    EncodeSettings(kept, bytes);
    WriteWholeFile(copy.File(SETTINGS_FILE_NAME),
                   std::string(reinterpret_cast<char*>(bytes), sizeof bytes) + std::string(8, 'x'));
}

// The settings and the four record files as the end of a run writes them.
void ExpectWrittenAtTheEnd(const GameCopy& copy) {
    const std::string saved = ReadWholeFile(copy.File(SETTINGS_FILE_NAME));
    ASSERT_EQ(saved.size(), SAVED_SETTINGS_SIZE) << "the settings were written at the end";
    SavedSettings read;
    DecodeSettings(reinterpret_cast<const uint8_t*>(saved.data()), saved.size(), &read);
    EXPECT_EQ(read.selectedWeapon, 0);
    const struct {
        const char* name;
        size_t recordSize;
    } files[] = {{"player.rec", PLAYER_RECORD_SIZE},
                 {"weapon.rec", WEAPON_RECORD_SIZE},
                 {"arena.rec", ARENA_RECORD_SIZE},
                 {"keyboard.rec", KEY_BINDING_SIZE}};
    for (const auto& f : files) {
        const std::string bytes = ReadWholeFile(copy.File(f.name));
        ASSERT_GE(bytes.size(), 4u + f.recordSize) << f.name << " was not written";
        const uint32_t count =
            uint8_t(bytes[0]) | uint8_t(bytes[1]) << 8 | uint8_t(bytes[2]) << 16 | uint32_t(uint8_t(bytes[3])) << 24;
        EXPECT_EQ(bytes.size(), 4 + count * f.recordSize) << f.name << " holds whole records";
    }
}

TEST(SignalRun, TermIntAndHangUpEndTheGameAsAClosedWindowDoes) {
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(number));
        TempDir dir;
        GameCopy copy(dir.path(), "tavrinel");
        WriteSettingsToReplace(copy);
        XWatch watch(server);
        GameSession session(server, watch);
        GameProcess game(copy, server);
        ASSERT_NE(session.WaitForDisplay(20s), 0u) << game.Err();
        ASSERT_EQ(kill(game.Pid(), number), 0);
        EXPECT_EQ(game.Wait(30s), 0) << game.Err();
        ExpectWrittenAtTheEnd(copy);
    }
}

// Where the signal finds the game.
enum Place { PLACE_LOGO, PLACE_INTRO, PLACE_MAIN_MENU, PLACE_TEXT_ENTRY, PLACE_MATCH, PLACE_JOIN_WAIT };
const char* const PLACE_NAMES[] = {"LogoScreen", "Intro", "MainMenu", "CreatePlayerText", "Match", "JoinWait"};

// The intro ends by itself 8000 ms after it starts (at about 2300 ms of the clock), and fades
// out in 1000 ms; the first logo screen then runs for 7000 ms.
constexpr uint64_t IN_FIRST_LOGO_MS = 14000;
constexpr int MAIN_MENU_PLAY_NOW = 0;
// The clock runs freely through a match, one step per frame.
constexpr uint64_t MATCH_MS = 3600000;

// Whether the frame's top left corner is black: the first logo screen's clear colour, held
// at the same time on every run, where the intro and the menus lay their backgrounds.
bool CornerIsBlack(const Frame& frame) {
    constexpr int SIDE = 40;
    if (frame.width < SIDE || frame.height < SIDE) return false;
    for (int y = 0; y < SIDE; ++y)
        for (int x = 0; x < SIDE; ++x) {
            const uint8_t* p = frame.At(x, y);
            if (p[0] >= 8 || p[1] >= 8 || p[2] >= 8) return false;
        }
    return true;
}

struct Stage {
    XServer server;
    TempDir dir;
    GameCopy copy{dir.path(), "tavrinel"};
    // For the join wait: a host that lets the game join and never answers its requests.
    std::unique_ptr<hostile::Running> host;
    std::vector<std::string> env;
};

// The walk to the place; false with the walk's fault when it did not get there.
bool Reach(Place place, WalkedGame& run, hostile::Running* host) {
    ScreenWalk& walk = run.walk;
    if (place == PLACE_INTRO) return walk.ToIntro();
    if (place == PLACE_LOGO) {
        if (!walk.ToIntro()) return false;
        run.clock.RunTo(IN_FIRST_LOGO_MS);
        if (!run.clock.WaitUntilHeld(90s)) return (walk.fault = "the clock stopped before the logo"), false;
        Frame frame;
        if (!run.session.WaitForSteadyFrame(walk.display, 30s, &frame) || !CornerIsBlack(frame))
            return (walk.fault = "no logo screen shown"), false;
        return true;
    }
    if (!walk.ToMainMenu()) return false;
    if (place == PLACE_MAIN_MENU) return true;
    if (!walk.Choose(MainMenuIconX(MAIN_MENU_PLAY_NOW), MainMenuIconY(MAIN_MENU_PLAY_NOW))) return false;
    if (place == PLACE_TEXT_ENTRY) {
        // A team mode leads to the player selection, which has no human player yet, and from
        // it to the new player's form; a name is half typed.
        return walk.Choose(PlayModeIconX(PLAYMODE_CTF), PlayModeIconY(PLAYMODE_CTF)) &&
               walk.Choose(FIRST_CREATE_ARROW_X, FIRST_CREATE_ARROW_Y) && walk.Type({"J", "o", "n"}, 500);
    }
    if (place == PLACE_MATCH) {
        if (!walk.Click(PlayModeIconX(PLAYMODE_ARCADE), PlayModeIconY(PLAYMODE_ARCADE))) return false;
        run.clock.RunFor(MATCH_MS);
        return WaitForMatchClock(run.session, walk.display, 120s) || (walk.fault = "no match drawn", false);
    }
    // The join wait: Multiplayer finds the host's session and joins it; the host tells when
    // the game's player has come in.
    if (!walk.Click(PlayModeIconX(PLAYMODE_MULTIPLAYER), PlayModeIconY(PLAYMODE_MULTIPLAYER))) return false;
    run.clock.RunFor(SCREEN_CHANGE_MS);
    return host->Number("JOINED ", 90000) > 0 || (walk.fault = "the game never joined: " + host->Out(), false);
}

class SignalIn : public testing::TestWithParam<std::tuple<Place, int>> {};

TEST_P(SignalIn, EndsTheGameWithZeroAndItsSettingsAndRecordsWritten) {
    const auto [place, number] = GetParam();
    Stage stage;
    ASSERT_TRUE(stage.server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    WriteSettingsToReplace(stage.copy);
    if (place == PLACE_JOIN_WAIT) {
        const uint16_t discovery = hostile::FreeDiscoveryPort();
        stage.host = std::make_unique<hostile::Running>(
            TAVRINEL_LAN_HOSTILE, std::vector<std::string>{"host", std::to_string(discovery), "silent"});
        ASSERT_GT(stage.host->Number("HOSTING "), 0);
        stage.env = {"TAVRINEL_LAN_ADDRESS=127.255.255.255", "TAVRINEL_LAN_PORT=" + std::to_string(discovery)};
    }
    {
        WalkedGame run(stage.server, stage.copy, stage.env);
        ASSERT_TRUE(Reach(place, run, stage.host.get())) << run.walk.fault << "\n" << run.game.Err();
        ASSERT_TRUE(run.game.Running());
        const Clock::time_point sent = Clock::now();
        ASSERT_EQ(kill(run.game.Pid(), number), 0);
        const int code = run.game.Wait(60s);
        const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
        std::printf("%s in %s: exit code %d after %ld ms\n", strsignal(number), PLACE_NAMES[place], code, ms);
        ASSERT_EQ(code, 0) << "the game did not end by itself (-2: still running, killed)\n" << run.game.Err();
    }
    ExpectWrittenAtTheEnd(stage.copy);
}

std::string CaseName(const testing::TestParamInfo<std::tuple<Place, int>>& info) {
    const int number = std::get<1>(info.param);
    return std::string(PLACE_NAMES[std::get<0>(info.param)]) + (number == SIGTERM  ? "Term"
                                                                : number == SIGINT ? "Int"
                                                                                   : "HangUp");
}

INSTANTIATE_TEST_SUITE_P(Places, SignalIn,
                         testing::Combine(testing::Values(PLACE_LOGO, PLACE_INTRO, PLACE_MAIN_MENU, PLACE_TEXT_ENTRY,
                                                          PLACE_MATCH, PLACE_JOIN_WAIT),
                                          testing::Values(SIGTERM, SIGINT, SIGHUP)),
                         CaseName);

}  // namespace
