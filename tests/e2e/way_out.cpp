#include "e2e/way_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "e2e/match_run.h"
#include "frontend/game_state.h"
#include "frontend/main_menu_screen.h"
#include "frontend/play_now_screen.h"
#include "frontend/player_select_screen.h"
#include "frontend/records.h"
#include "frontend/settings_file.h"
#include "lan/hostile.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void WriteSettingsToReplace(const GameCopy& copy) {
    SavedSettings kept;
    kept.selectedWeapon = 4;
    kept.selectedArena = 5;
    uint8_t bytes[SAVED_SETTINGS_SIZE];
    EncodeSettings(kept, bytes);
    WriteWholeFile(copy.File(SETTINGS_FILE_NAME),
                   std::string(reinterpret_cast<char*>(bytes), sizeof bytes) + std::string(8, 'x'));
}

void ExpectWrittenAtTheEnd(const GameCopy& copy, const std::vector<std::string>& except) {
    // What the run left, for the log.
    std::string left;
    for (const fs::directory_entry& e : fs::directory_iterator(copy.Folder()))
        if (e.path().extension() == ".rec" || e.path().extension() == ".new")
            left += " " + e.path().filename().string() + " (" + std::to_string(e.file_size()) + ")";
    std::printf("files at the end:%s\n", left.c_str());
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
        if (std::find(except.begin(), except.end(), f.name) != except.end()) {
            EXPECT_FALSE(fs::exists(copy.File(f.name))) << f.name << " could not be written and was not";
            continue;
        }
        const std::string bytes = ReadWholeFile(copy.File(f.name));
        ASSERT_GE(bytes.size(), 4u + f.recordSize) << f.name << " was not written";
        const uint32_t count =
            uint8_t(bytes[0]) | uint8_t(bytes[1]) << 8 | uint8_t(bytes[2]) << 16 | uint32_t(uint8_t(bytes[3])) << 24;
        EXPECT_EQ(bytes.size(), 4 + count * f.recordSize) << f.name << " holds whole records";
    }
}

std::vector<std::string> TemporariesLeft(const GameCopy& copy) {
    std::vector<std::string> left;
    for (const fs::directory_entry& e : fs::directory_iterator(copy.Folder()))
        if (e.path().extension() == ".new") left.push_back(e.path().filename().string());
    return left;
}

const char* const PLACE_NAMES[] = {"LogoScreen", "Intro",    "MainMenu",     "CreatePlayerText",
                                   "Match",      "JoinWait", "Configuration"};

namespace {

// The intro ends by itself 8000 ms after it starts (at about 2300 ms of the clock), and fades
// out in 1000 ms; the first logo screen then runs for 7000 ms.
constexpr uint64_t IN_FIRST_LOGO_MS = 14000;
constexpr int MAIN_MENU_PLAY_NOW = 0, MAIN_MENU_CONFIGURATION = 3;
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

}  // namespace

bool Reach(Place place, ScreenWalk& walk, GameSession& session, DrivenClock& clock, hostile::Running* host) {
    if (place == PLACE_INTRO) return walk.ToIntro();
    if (place == PLACE_LOGO) {
        if (!walk.ToIntro()) return false;
        clock.RunTo(IN_FIRST_LOGO_MS);
        if (!clock.WaitUntilHeld(90s)) return (walk.fault = "the clock stopped before the logo"), false;
        Frame frame;
        if (!session.WaitForSteadyFrame(walk.display, 30s, &frame) || !CornerIsBlack(frame))
            return (walk.fault = "no logo screen shown"), false;
        return true;
    }
    if (!walk.ToMainMenu()) return false;
    if (place == PLACE_MAIN_MENU) return true;
    if (place == PLACE_CONFIG)
        return walk.Choose(MainMenuIconX(MAIN_MENU_CONFIGURATION), MainMenuIconY(MAIN_MENU_CONFIGURATION));
    if (!walk.Choose(MainMenuIconX(MAIN_MENU_PLAY_NOW), MainMenuIconY(MAIN_MENU_PLAY_NOW))) return false;
    if (place == PLACE_TEXT_ENTRY) {
        // A team mode leads to the player selection, which has no human player yet, and from
        // it to the new player's form; a name is half typed.
        return walk.Choose(PlayModeIconX(PLAYMODE_CTF), PlayModeIconY(PLAYMODE_CTF)) &&
               walk.Choose(FIRST_CREATE_ARROW_X, FIRST_CREATE_ARROW_Y) && walk.Type({"J", "o", "n"}, 500);
    }
    if (place == PLACE_MATCH) {
        if (!walk.Click(PlayModeIconX(PLAYMODE_ARCADE), PlayModeIconY(PLAYMODE_ARCADE))) return false;
        clock.RunFor(MATCH_MS);
        return WaitForMatchClock(session, walk.display, 120s) || (walk.fault = "no match drawn", false);
    }
    // The join wait: Multiplayer finds the host's session and joins it; the host tells when
    // the game's player has come in.
    if (!host) return (walk.fault = "no host to join"), false;
    if (!walk.Click(PlayModeIconX(PLAYMODE_MULTIPLAYER), PlayModeIconY(PLAYMODE_MULTIPLAYER))) return false;
    clock.RunFor(SCREEN_CHANGE_MS);
    return host->Number("JOINED ", 90000) > 0 || (walk.fault = "the game never joined: " + host->Out(), false);
}
