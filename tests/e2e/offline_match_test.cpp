// Play Now in each offline mode, on a real X server: the front end walked to the match, a few
// seconds of held movement and firing, the frame checked by what must be in it (the level,
// the ammunition box, the aiming mark, the marker held in the lower right while the view turns
// beneath it), F12's picture read back, Escape to the menus; then
// the record files and the settings the runs leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "e2e/screen_walk.h"
#include "frontend/create_player_screen.h"
#include "frontend/game_state.h"
#include "frontend/main_menu_screen.h"
#include "frontend/play_now_screen.h"
#include "frontend/player_select_screen.h"
#include "frontend/screen_run.h"
#include "frontend/settings_file.h"
#include "frontend/match_settings.h"
#include "game/hud.h"
#include "game/match_launch.h"
#include "platform/clock.h"
#include "support/image.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int MAIN_MENU_PLAY_NOW = 0;
// The clock runs freely through a match, one step per frame.
constexpr uint64_t MATCH_MS = 3600000;

using MatchRun = WalkedGame;

std::set<std::string> Screenshots(const GameCopy& copy) {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(copy.Folder())) {
        const std::string name = e.path().filename().string();
        if (name.size() == 18 && name.rfind("tv", 0) == 0 && e.path().extension() == ".jpg") names.insert(name);
    }
    return names;
}

// The arena without a sky: its match clears the window to the clear colour, which stands for
// the night sky above the horizon (the others draw a sky over the whole window first).
constexpr int32_t ARENA_WITHOUT_SKY = 2;
constexpr int32_t ARENAS = 5;
const char* const ARENA_NAMES[ARENAS] = {"Bunker Hill", "Gloomy Woods", "Irish Forest", "Hilltop Village",
                                         "Ghettoville"};

// The share of the frame the level covers: what is not the match's clear colour (0.05 grey)
// as the device clears to it, whatever the view faces (a plain wall close by counts; the dark
// ground of the woods is near that grey but not on it). Where the arena's sky is the clear
// colour itself, only the half below the horizon (the view is level) counts.
double LevelShare(const Frame& frame, int32_t arena) {
    const int32_t fromRow = arena == ARENA_WITHOUT_SKY ? frame.height / 2 : 0;
    size_t covered = 0, pixels = 0;
    for (int32_t y = fromRow; y < frame.height; ++y)
        for (int32_t x = 0; x < frame.width; ++x, ++pixels) {
            const uint8_t* p = frame.At(x, y);
            if (std::abs(p[0] - 13) > 2 || std::abs(p[1] - 13) > 2 || std::abs(p[2] - 13) > 2) ++covered;
        }
    return pixels ? double(covered) / double(pixels) : 0;
}

// Arcade seeds its random pick of the arena with the game's time when its match starts: the
// play-now screen's fade-out after the turn of the clock that saw the click, itself the held
// turn or the one after it.
constexpr uint64_t ARCADE_START_AFTER_HELD_MS = 1050;

// The first held time from `from` on at which a click on Arcade plays `arena` by the game's
// own pick, whichever of the two turns sees the click.
uint64_t ArcadeClickTimeFor(int32_t arena, uint64_t from) {
    const int32_t level = LevelForArena(arena);
    const int32_t selected = GetSelectedArena();  // the pick also selects its arena
    uint64_t t = from;
    for (;; t += platform::TEST_CLOCK_TURN_MS) {
        const uint64_t start = t + ARCADE_START_AFTER_HELD_MS;
        if (OfflineMatchParameters(PLAYMODE_ARCADE, uint32_t(start)).level == level &&
            OfflineMatchParameters(PLAYMODE_ARCADE, uint32_t(start + platform::TEST_CLOCK_TURN_MS)).level == level)
            break;
    }
    SetSelectedArena(selected);
    return t;
}

// On the resting play-now screen: the clock run on to a time that plays `arena`, then Arcade.
bool StartArcadeOn(MatchRun& run, int32_t arena) {
    run.clock.RunTo(ArcadeClickTimeFor(arena, run.clock.Target()));
    if (!run.clock.WaitUntilHeld(60s)) return false;
    return run.walk.Click(PlayModeIconX(PLAYMODE_ARCADE), PlayModeIconY(PLAYMODE_ARCADE));
}

SavedSettings ReadSettings(const GameCopy& copy) {
    const std::string saved = ReadWholeFile(copy.File(SETTINGS_FILE_NAME));
    EXPECT_EQ(saved.size(), SAVED_SETTINGS_SIZE);
    SavedSettings read;
    DecodeSettings(reinterpret_cast<const uint8_t*>(saved.data()), saved.size(), &read);
    return read;
}

// Pixels of the aiming mark's own green (its lines are drawn in red 0.3, green 1.0, blue 0.4)
// in the box where it is drawn; no arena has a green that bright.
int MarkGreenPixels(const Frame& frame, int cx, int cy, int half) {
    int count = 0;
    for (int y = cy - half; y <= cy + half; ++y)
        for (int x = cx - half; x <= cx + half; ++x) {
            const uint8_t* p = frame.At(x, y);  // blue, green, red
            if (p[1] > 200 && p[2] < 150 && p[0] < 170) ++count;
        }
    return count;
}

// Pixels of the ammunition count's yellow in the box's line where the count is drawn.
int AmmoCountPixels(const Frame& frame) {
    const int left = DISPLAY_WIDTH - AMMO_BOX_FROM_RIGHT, top = DISPLAY_HEIGHT - AMMO_BOX_FROM_BOTTOM + 35;
    int count = 0;
    for (int y = top; y < top + 30; ++y)
        for (int x = left; x < left + AMMO_BOX_WIDTH; ++x) {
            const uint8_t* p = frame.At(x, y);  // blue, green, red
            if (p[2] > 200 && p[1] > 140 && p[0] < 110) ++count;
        }
    return count;
}

// What keeps its colour exactly through frames taken while the view turns is what is drawn
// over the level (the first-person marker, the head-up display): its share of the middle
// third of the window outside the aiming mark's box, of the lower right quarter outside the
// ammunition box, and of the upper right quarter (the level, the sky and a line of text).
struct StillShares {
    double middle = 0, lowerRight = 0, upperRight = 0;
};
StillShares StillThroughTheTurn(const std::vector<Frame>& frames) {
    const int w = DISPLAY_WIDTH, h = DISPLAY_HEIGHT;
    auto inBox = [](int x, int y, int left, int top, int right, int bottom) {
        return x >= left && x < right && y >= top && y < bottom;
    };
    size_t middle = 0, middleStill = 0, lowerRight = 0, lowerRightStill = 0, upperRight = 0, upperRightStill = 0;
    auto stillAt = [&frames](int x, int y) {
        for (size_t f = 1; f < frames.size(); ++f)
            if (!std::equal(frames[f].At(x, y), frames[f].At(x, y) + 3, frames[0].At(x, y))) return false;
        return true;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inUpperRight = inBox(x, y, w / 2, 0, w, h / 2);
            const bool inMiddle = inBox(x, y, w / 3, h / 3, w * 2 / 3, h * 2 / 3) &&
                                  !inBox(x, y, w / 2 - AIM_MARK_SIZE, h / 2 - AIM_MARK_RAISE - AIM_MARK_SIZE,
                                         w / 2 + AIM_MARK_SIZE, h / 2 - AIM_MARK_RAISE + AIM_MARK_SIZE);
            const bool inLowerRight =
                inBox(x, y, w / 2, h / 2, w, h) &&
                !inBox(x, y, w - AMMO_BOX_FROM_RIGHT, h - AMMO_BOX_FROM_BOTTOM,
                       w - AMMO_BOX_FROM_RIGHT + AMMO_BOX_WIDTH, h - AMMO_BOX_FROM_BOTTOM + AMMO_BOX_HEIGHT);
            if (!inMiddle && !inLowerRight && !inUpperRight) continue;
            const bool still = stillAt(x, y);
            middle += inMiddle;
            middleStill += inMiddle && still;
            lowerRight += inLowerRight;
            lowerRightStill += inLowerRight && still;
            upperRight += inUpperRight;
            upperRightStill += inUpperRight && still;
        }
    auto share = [](size_t part, size_t whole) { return whole ? double(part) / double(whole) : 0.0; };
    return {share(middleStill, middle), share(lowerRightStill, lowerRight), share(upperRightStill, upperRight)};
}

// Keys held down together until the running clock shows `ms` of the game's time gone by with
// them down: as far as the view turns and the player moves, whatever the machine's speed.
bool HoldKeys(MatchRun& run, const std::vector<std::string>& keys, uint64_t ms) {
    std::vector<std::string> down = {"windowfocus", std::to_string(run.walk.display)}, up;
    for (const std::string& k : keys) {
        down.insert(down.end(), {"keydown", k});
        up.insert(up.end(), {"keyup", k});
    }
    const uint64_t from = run.clock.GameTime();
    if (!run.session.input.XDoTool(down)) return false;
    const bool seen = run.watch.WaitFor([&] { return run.clock.GameTime() >= from + ms; }, 60s);
    return run.session.input.XDoTool(up) && seen;
}

// A key held until frames saw it down.
bool HoldKeyForFrames(MatchRun& run, const std::string& key) { return HoldKeys(run, {key}, 200); }

// From the screen that starts it, into the match and back out with Escape.
// `arena` is the one the match plays.
void PlayMatch(MatchRun& run, const GameCopy& copy, const char* mode, int32_t arena) {
    SCOPED_TRACE(std::string(mode) + " in " + ARENA_NAMES[arena]);
    run.clock.RunFor(MATCH_MS);
    const int w = DISPLAY_WIDTH, h = DISPLAY_HEIGHT;
    const int boxX = w - AMMO_BOX_FROM_RIGHT + AMMO_BOX_WIDTH / 2,
              boxY = h - AMMO_BOX_FROM_BOTTOM + AMMO_BOX_HEIGHT / 2;
    Frame frame;
    // The level loads, then the match draws: the level over most of the window and the box.
    ASSERT_TRUE(run.watch.WaitFor(
        [&] {
            return run.session.Grab(run.walk.display, &frame) && LevelShare(frame, arena) > 0.8 &&
                   SomethingDrawnAt(frame, boxX, boxY, AMMO_BOX_WIDTH / 3);
        },
        60s))
        << "no match drawn; " << run.game.Err();
    Frame before = frame;
    // Forward and turning with the keys held, then firing (Space must be up before the match
    // ends: held while the front end resumes, it ends the program).
    ASSERT_TRUE(HoldKeys(run, {"w", "Left"}, 1500));
    ASSERT_TRUE(HoldKeys(run, {"space"}, 1000));
    // A round can end or the player be hit out meanwhile; the head-up display comes back with
    // the next round or the respawn.
    run.watch.WaitFor(
        [&] {
            return run.session.Grab(run.walk.display, &frame) && LevelShare(frame, arena) > 0.8 &&
                   SomethingDrawnAt(frame, boxX, boxY, AMMO_BOX_WIDTH / 3) && AmmoCountPixels(frame) >= 30 &&
                   MarkGreenPixels(frame, w / 2, h / 2 - AIM_MARK_RAISE, AIM_MARK_SIZE / 2) >= 20;
        },
        40s);
    EXPECT_GT(LevelShare(frame, arena), 0.8) << "the level";
    EXPECT_TRUE(SomethingDrawnAt(frame, boxX, boxY, AMMO_BOX_WIDTH / 3)) << "the ammunition box";
    EXPECT_GE(AmmoCountPixels(frame), 30) << "the ammunition count in its box";
    EXPECT_GE(MarkGreenPixels(frame, w / 2, h / 2 - AIM_MARK_RAISE, AIM_MARK_SIZE / 2), 20) << "the aiming mark";
    size_t changed = 0;
    for (size_t i = 0; i < frame.bgr.size(); ++i) changed += frame.bgr[i] != before.bgr[i];
    EXPECT_GT(changed, frame.bgr.size() / 10) << "the view moved";

    // The marker is held in the lower right and leaves the middle of the view free: while the
    // view turns beneath it, little of the middle third keeps its colour, much of the lower
    // right does. The marker moves while it fires or reloads and the view stands while the
    // player is out, so turns are tried until one finds the level turning and the marker at
    // rest (a round's texts over the middle can hold still too).
    StillShares still;
    const bool atRest = run.watch.WaitFor(
        [&] {
            std::vector<Frame> turning(3);
            if (!run.session.Grab(run.walk.display, &turning[0])) return false;
            for (size_t i = 1; i < turning.size(); ++i)
                if (!HoldKeys(run, {"Left"}, 600) || !run.session.Grab(run.walk.display, &turning[i])) return false;
            still = StillThroughTheTurn(turning);
            // The CO2 guns, slimmer than the pump gun, keep about 0.45 of it still, the pump gun
            // about 0.6.
            return still.upperRight < 0.3 && still.lowerRight > 0.3 && still.middle < 0.10;
        },
        40s);
    EXPECT_TRUE(atRest) << "no marker at rest in the lower right while the level turned: " << still.lowerRight
                        << " of the lower right and " << still.upperRight << " of the upper right kept still";
    EXPECT_LT(still.middle, 0.10) << "the marker covers the middle of the view";

    const std::set<std::string> shotsBefore = Screenshots(copy);
    ASSERT_TRUE(HoldKeyForFrames(run, "F12"));
    std::set<std::string> shots;
    EXPECT_TRUE(run.watch.WaitFor([&] { return (shots = Screenshots(copy)).size() > shotsBefore.size(); }, 10s))
        << "F12 wrote no tvYYMMDDhhmmss.jpg";
    for (const std::string& name : shots) {
        if (shotsBefore.count(name)) continue;
        Image picture(copy.File(name).c_str());
        EXPECT_EQ(picture.width, DISPLAY_WIDTH) << name;
        EXPECT_EQ(picture.height, DISPLAY_HEIGHT) << name;
    }

    ASSERT_TRUE(HoldKeyForFrames(run, "Escape"));
    // Back in the front end: the clock holds again once the screen has come in.
    std::this_thread::sleep_for(1s);
    run.clock.RunTo(run.clock.GameTime() + SCREEN_CHANGE_MS);
    ASSERT_TRUE(run.clock.WaitUntilHeld(60s));
    ASSERT_TRUE(run.session.WaitForSteadyFrame(run.walk.display, 20s, &frame)) << "no menu after the match";
    EXPECT_TRUE(run.game.Running());
}

// From the player selection without human players: the form typed and the third model
// (female) chosen; the selection comes back with the new player.
void CreatePlayer(MatchRun& run) {
    ASSERT_TRUE(run.walk.Choose(FIRST_CREATE_ARROW_X, FIRST_CREATE_ARROW_Y)) << run.walk.fault;
    ASSERT_TRUE(run.walk.Type({"J", "o", "n", "a", "s", "space", "V", "e", "l", "d", "Return"}, 1500))
        << run.walk.fault;
    ASSERT_TRUE(run.walk.Type({"V", "e", "l", "d", "i", "Return"}, 1500)) << run.walk.fault;
    ASSERT_TRUE(run.walk.Type({"P", "a", "i", "n", "t", "space", "f", "i", "r", "s", "t", "Return"}, 3000))
        << run.walk.fault;
    ASSERT_TRUE(run.walk.Choose(CREATE_PLAYER_MODEL_X[2], CREATE_PLAYER_MODEL_Y)) << run.walk.fault;
}

TEST(OfflineMatch, ArcadeAndCaptureTheFlagWithANewPlayer) {
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    TempDir dir;
    GameCopy copy(dir.path(), "tavrinel");
    {
        MatchRun run(server, copy, {"TAVRINEL_GL_CHECK_MESHES=1"});
        ASSERT_TRUE(run.walk.ToMainMenu()) << run.walk.fault;
        ASSERT_TRUE(run.walk.Choose(MainMenuIconX(MAIN_MENU_PLAY_NOW), MainMenuIconY(MAIN_MENU_PLAY_NOW)))
            << run.walk.fault;
        // On the arena without a sky, whose night the turned view can face.
        ASSERT_TRUE(StartArcadeOn(run, ARENA_WITHOUT_SKY)) << run.walk.fault;
        PlayMatch(run, copy, "Arcade", ARENA_WITHOUT_SKY);
        if (HasFatalFailure()) return;
        // After Arcade the play-now screen is back; Capture The Flag goes to the player
        // selection, which has no human player yet.
        ASSERT_TRUE(run.walk.Choose(PlayModeIconX(PLAYMODE_CTF), PlayModeIconY(PLAYMODE_CTF))) << run.walk.fault;
        CreatePlayer(run);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(run.walk.Click(START_ARROW_X, START_ARROW_Y));
        PlayMatch(run, copy, "Capture The Flag", 0);  // the player selection's first arena
        if (HasFatalFailure()) return;
        // Back on the player selection; then the play-now screen and the main menu.
        ASSERT_TRUE(run.walk.Choose(BACK_ICON_X, BACK_ICON_Y)) << run.walk.fault;
        ASSERT_TRUE(run.walk.Choose(BACK_ICON_X, BACK_ICON_Y)) << run.walk.fault;
        EXPECT_EQ(run.walk.Quit(), 0) << run.game.Err();
        EXPECT_EQ(run.game.Err(), "");
    }
    const std::string players = ReadWholeFile(copy.File("player.rec"));
    EXPECT_NE(players.find("Veldi"), std::string::npos) << "the new player is kept";
    EXPECT_NE(players.find("Jonas Veld"), std::string::npos);
    EXPECT_NE(players.find("Paint first"), std::string::npos);
    const SavedSettings read = ReadSettings(copy);
    EXPECT_EQ(read.playMode, PLAYMODE_CTF);
    for (const char* name : {"weapon.rec", "arena.rec", "keyboard.rec"})
        EXPECT_FALSE(ReadWholeFile(copy.File(name)).empty()) << name;
}

TEST(OfflineMatch, AssassinAttackAndDefendAndFreeForAll) {
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    TempDir dir;
    GameCopy copy(dir.path(), "tavrinel");
    {
        MatchRun run(server, copy, {"TAVRINEL_GL_CHECK_MESHES=1"});
        ASSERT_TRUE(run.walk.ToMainMenu()) << run.walk.fault;
        ASSERT_TRUE(run.walk.Choose(MainMenuIconX(MAIN_MENU_PLAY_NOW), MainMenuIconY(MAIN_MENU_PLAY_NOW)))
            << run.walk.fault;
        ASSERT_TRUE(run.walk.Choose(PlayModeIconX(PLAYMODE_ASSASSIN), PlayModeIconY(PLAYMODE_ASSASSIN)))
            << run.walk.fault;
        CreatePlayer(run);
        if (HasFatalFailure()) return;
        const struct {
            int32_t mode;
            const char* name;
        } modes[] = {{PLAYMODE_ASSASSIN, "Assassin"},
                     {PLAYMODE_ATTACK_DEFEND, "Attack And Defend"},
                     {PLAYMODE_FREE_FOR_ALL, "Free For All"}};
        for (const auto& m : modes) {
            if (m.mode != PLAYMODE_ASSASSIN) {
                ASSERT_TRUE(run.walk.Choose(PlayModeIconX(m.mode), PlayModeIconY(m.mode))) << run.walk.fault;
            }
            ASSERT_TRUE(run.walk.Click(START_ARROW_X, START_ARROW_Y));
            PlayMatch(run, copy, m.name, 0);  // the selected arena, the first at start-up
            if (HasFatalFailure()) return;
            // The player selection is back after the match; its Back leads to the modes.
            ASSERT_TRUE(run.walk.Choose(BACK_ICON_X, BACK_ICON_Y)) << run.walk.fault;
        }
        ASSERT_TRUE(run.walk.Choose(BACK_ICON_X, BACK_ICON_Y)) << run.walk.fault;
        EXPECT_EQ(run.walk.Quit(), 0) << run.game.Err();
        EXPECT_EQ(run.game.Err(), "");
    }
    const SavedSettings read = ReadSettings(copy);
    EXPECT_EQ(read.playMode, PLAYMODE_FREE_FOR_ALL);
    EXPECT_NE(ReadWholeFile(copy.File("player.rec")).find("Veldi"), std::string::npos);
}

// Arcade on each of the five arenas, the clock brought to a time whose pick is the arena:
// the level fills the turned view whichever arena it is. In every match run here the plug-in
// checks every mesh it draws from a kept buffer against the mesh as it stands, through the
// menus and the match: a mesh changed without its mark would be reported, and the run fails
// on standard error that is not empty.
class ArcadeArena : public testing::TestWithParam<int32_t> {};

TEST_P(ArcadeArena, TheLevelFillsTheTurnedView) {
    const int32_t arena = GetParam();
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    TempDir dir;
    GameCopy copy(dir.path(), "tavrinel");
    {
        MatchRun run(server, copy, {"TAVRINEL_GL_CHECK_MESHES=1"});
        ASSERT_TRUE(run.walk.ToMainMenu()) << run.walk.fault;
        ASSERT_TRUE(run.walk.Choose(MainMenuIconX(MAIN_MENU_PLAY_NOW), MainMenuIconY(MAIN_MENU_PLAY_NOW)))
            << run.walk.fault;
        ASSERT_TRUE(StartArcadeOn(run, arena)) << run.walk.fault;
        PlayMatch(run, copy, "Arcade", arena);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(run.walk.Choose(BACK_ICON_X, BACK_ICON_Y)) << run.walk.fault;
        EXPECT_EQ(run.walk.Quit(), 0) << run.game.Err();
        EXPECT_EQ(run.game.Err().find("a kept mesh"), std::string::npos) << run.game.Err();
    }
    EXPECT_EQ(ReadSettings(copy).selectedArena, arena) << "the arena Arcade played";
}

INSTANTIATE_TEST_SUITE_P(OfflineMatch, ArcadeArena, testing::Range(0, ARENAS),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             std::string name;
                             for (const char* c = ARENA_NAMES[info.param]; *c; ++c)
                                 if (*c != ' ') name += *c;
                             return name;
                         });

}  // namespace
