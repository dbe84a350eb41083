// Presses that go down and up between two frames, as on a slow machine: the game is stopped
// while the X server takes a click and a key press, then goes on and finds both the press and
// the release waiting at once. Each is taken, on the front end's screens and in a match.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "e2e/match_run.h"
#include "e2e/screen_walk.h"
#include "frontend/game_state.h"
#include "frontend/main_menu_screen.h"
#include "frontend/play_now_screen.h"
#include "game/hud.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int MAIN_MENU_PLAY_NOW = 0;
constexpr auto LIMIT = 90s;

size_t ScreenshotCount(const GameCopy& copy) {
    size_t count = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(copy.Folder()))
        count += e.path().filename().string().rfind("tv", 0) == 0 && e.path().extension() == ".jpg";
    return count;
}

// Pixels of the ammunition box's count line that differ between two frames.
int AmmoCountChanged(const Frame& a, const Frame& b) {
    const int left = DISPLAY_WIDTH - AMMO_BOX_FROM_RIGHT, top = DISPLAY_HEIGHT - AMMO_BOX_FROM_BOTTOM + 35;
    int changed = 0;
    for (int y = top; y < top + 30; ++y)
        for (int x = left; x < left + AMMO_BOX_WIDTH; ++x)
            changed += !std::equal(a.At(x, y), a.At(x, y) + 3, b.At(x, y));
    return changed;
}

// The game on its own X server, walked to the intro with the test's clock. Multiplayer that
// no one joins is its match: no bots, so only the player's own doing changes the ammunition
// count.
struct ShortPressRun {
    explicit ShortPressRun(XServer& server)
        : copy(dir.path(), "tavrinel"), run(server, copy, LoneMultiplayerEnvironment()) {}
    bool ToIntro() {
        run.walk.display = run.session.WaitForDisplay(LIMIT);
        return run.walk.display != 0 && run.clock.WaitUntilHeld(LIMIT);
    }
    std::string Display() const { return std::to_string(run.walk.display); }
    TempDir dir;
    GameCopy copy;
    WalkedGame run;
};

TEST(ShortPress, AKeyAndAClickBetweenTwoFramesAreTakenOnTheScreens) {
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    ShortPressRun r(server);
    ASSERT_TRUE(r.ToIntro()) << "start-up never reached the intro: " << r.run.game.Err();
    ScreenWalk& walk = r.run.walk;

    // Escape on the intro: the main menu comes (the intro alone would go on to the logos).
    ASSERT_TRUE(walk.WhileStopped({"windowfocus", r.Display(), "keydown", "Escape", "keyup", "Escape"})) << walk.fault;
    Frame frame;
    ASSERT_TRUE(walk.Rest(&frame));
    EXPECT_EQ(CompareWithE2eGolden("walk_main_menu", frame), "") << "the key was taken on the intro";

    // Play Now clicked: the play-now screen comes, whose Multiplayer starts a match.
    int x = 0, y = 0;
    ASSERT_TRUE(r.run.session.input.ToScreen(r.run.watch, walk.display, MainMenuIconX(MAIN_MENU_PLAY_NOW),
                                             MainMenuIconY(MAIN_MENU_PLAY_NOW), &x, &y));
    ASSERT_TRUE(walk.WhileStopped(
        {"mousemove", "--sync", std::to_string(x), std::to_string(y), "mousedown", "1", "mouseup", "1"}))
        << walk.fault;
    ASSERT_TRUE(walk.Click(PlayModeIconX(PLAYMODE_MULTIPLAYER), PlayModeIconY(PLAYMODE_MULTIPLAYER))) << walk.fault;
    r.run.clock.RunFor(SCREEN_CHANGE_MS);
    EXPECT_TRUE(WaitForMatchClock(r.run.session, walk.display, LIMIT))
        << "the click was taken on the main menu: the play-now screen's Multiplayer starts a match";
    EXPECT_TRUE(r.run.game.Running()) << r.run.game.Err();
}

TEST(ShortPress, AClickAndAKeyBetweenTwoFramesAreTakenInAMatch) {
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    ShortPressRun r(server);
    ScreenWalk& walk = r.run.walk;
    ASSERT_TRUE(walk.ToMainMenu()) << walk.fault;
    Frame frame;
    ASSERT_TRUE(walk.ToMultiplayerMatch(&frame)) << walk.fault;

    // A click fires (the ammunition count changes) and F12 saves the view.
    Frame before, after;
    ASSERT_TRUE(r.run.session.WaitForSteadyFrame(walk.display, 20s, &before));
    const size_t shots = ScreenshotCount(r.copy);
    ASSERT_TRUE(walk.WhileStopped(
        {"windowfocus", r.Display(), "mousedown", "1", "mouseup", "1", "keydown", "F12", "keyup", "F12"}, 0))
        << walk.fault;
    ASSERT_TRUE(r.run.session.WaitForSteadyFrame(walk.display, 20s, &after));
    EXPECT_GT(AmmoCountChanged(before, after), 20) << "the click was taken in the match";
    EXPECT_TRUE(r.run.watch.WaitFor([&] { return ScreenshotCount(r.copy) > shots; }, 10s))
        << "the key was taken in the match";
    EXPECT_TRUE(r.run.game.Running()) << r.run.game.Err();
}

}  // namespace
