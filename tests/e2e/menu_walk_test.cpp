// The front end walked on a real X server as a player walks it, each screen compared with its
// expected picture once it has come to rest: the configuration changed and kept across a
// restart, and the statistics and research screens paged. The game's clock is the test's
// (the platform's test clock), so every screen rests at the same time on every run.
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <thread>

#include "e2e/screen_walk.h"
#include "frontend/choice_menu_screen.h"
#include "frontend/config_screen.h"
#include "frontend/main_menu_screen.h"
#include "frontend/page_browser.h"
#include "frontend/screen_run.h"
#include "frontend/settings_file.h"

namespace {

using namespace std::chrono_literals;

enum MainMenuLine { LINE_PLAY_NOW, LINE_STATISTICS, LINE_RESEARCH, LINE_CONFIGURATION };
enum ConfigRow { ROW_GRAPHICS, ROW_MOUSE, ROW_SOUND, ROW_MUSIC };

// A box of the game space, edges included.
struct Box {
    int left, top, right, bottom;
};

// Pixels of the box that differ from the expected frame by more than the e2e tolerance: for a
// detail (a value, a bar) too small to count against the whole frame's stray share.
int DifferingInBox(const char* golden, const Frame& frame, const Box& box) {
    Frame expected;
    if (!ReadFrameFile(std::string(TAVRINEL_GOLDEN_DIR) + "/" + golden + ".frame", &expected) ||
        expected.width != frame.width || expected.height != frame.height)
        return -1;
    int differing = 0;
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x) {
            const uint8_t *a = frame.At(x, y), *b = expected.At(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(a[c]) - int(b[c])) > 8) {
                    ++differing;
                    break;
                }
        }
    return differing;
}

// A walked run with the checks of the menu walk.
struct WalkRun : WalkedGame {
    using WalkedGame::WalkedGame;

    // The resting screen against its expected picture, and the boxes given closely.
    void Expect(const char* golden, const std::vector<Box>& details = {}) {
        Frame frame;
        ASSERT_TRUE(walk.Rest(&frame)) << golden;
        EXPECT_EQ(CompareWithE2eGolden(golden, frame), "") << golden;
        if (std::getenv("TAVRINEL_UPDATE_GOLDEN")) return;
        for (const Box& b : details) {
            const int pixels = (b.right - b.left + 1) * (b.bottom - b.top + 1);
            const int differing = DifferingInBox(golden, frame, b);
            EXPECT_TRUE(differing >= 0 && differing * 100 <= pixels)
                << golden << ": " << differing << " of " << pixels << " pixels differ in the box at " << b.left << ", "
                << b.top;
        }
    }
    bool Menu(int line) { return walk.Choose(MainMenuIconX(line), MainMenuIconY(line)); }
    bool Back() { return walk.Choose(BACK_ICON_X, BACK_ICON_Y); }
};

// The bar and the two-digit value of a setting row, between its minus and its plus icon.
Box SettingShown(int row) {
    return {ConfigMinusX(row) + 15, ConfigSliderY(row) - 25, ConfigPlusX(row) - 15, ConfigSliderY(row) + 15};
}
const std::vector<Box> SETTINGS_SHOWN = {SettingShown(0), SettingShown(1), SettingShown(2), SettingShown(3)};

SavedSettings ReadSettings(const GameCopy& copy) {
    SavedSettings read;
    const std::string saved = ReadWholeFile(copy.File(SETTINGS_FILE_NAME));
    EXPECT_EQ(saved.size(), SAVED_SETTINGS_SIZE);
    DecodeSettings(reinterpret_cast<const uint8_t*>(saved.data()), saved.size(), &read);
    return read;
}

TEST(MenuWalk, TheConfigurationIsChangedOnItsScreenAndKeptAcrossARestart) {
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    TempDir dir;
    GameCopy copy(dir.path(), "tavrinel");
    // Held for these lengths of the clock: graphics detail 0.5 - 0.3, music 0.5 + 0.2.
    constexpr uint64_t LOWER_MS = 600, RAISE_MS = 400;
    {
        SCOPED_TRACE("first run");
        WalkRun run(server, copy);
        ASSERT_TRUE(run.walk.ToMainMenu()) << run.walk.fault;
        run.Expect("walk_main_menu");
        ASSERT_TRUE(run.Menu(LINE_CONFIGURATION)) << run.walk.fault;
        run.Expect("walk_configuration", SETTINGS_SHOWN);
        ASSERT_TRUE(run.walk.Hold(ConfigMinusX(ROW_GRAPHICS), ConfigSliderY(ROW_GRAPHICS), LOWER_MS)) << run.walk.fault;
        ASSERT_TRUE(run.walk.Hold(ConfigPlusX(ROW_MUSIC), ConfigSliderY(ROW_MUSIC), RAISE_MS)) << run.walk.fault;
        run.Expect("walk_configuration_changed", SETTINGS_SHOWN);
        ASSERT_TRUE(run.Back()) << run.walk.fault;
        EXPECT_EQ(run.walk.Quit(), 0) << run.game.Err();
        EXPECT_EQ(run.game.Err(), "");
    }
    SavedSettings saved = ReadSettings(copy);
    EXPECT_NEAR(saved.graphicsDetail, 0.2f, 1e-4f);
    EXPECT_NEAR(saved.musicVolume, 0.7f, 1e-4f);
    EXPECT_EQ(saved.mouseSensitivity, 0.5f);
    EXPECT_EQ(saved.soundVolume, 1.0f);
    {
        SCOPED_TRACE("second run");
        WalkRun run(server, copy);
        ASSERT_TRUE(run.walk.ToMainMenu()) << run.walk.fault;
        ASSERT_TRUE(run.Menu(LINE_CONFIGURATION)) << run.walk.fault;
        // "19" and "II||||||||" for graphics detail, "69" for the music.
        run.Expect("walk_configuration_kept", SETTINGS_SHOWN);
        ASSERT_TRUE(run.Back()) << run.walk.fault;
        EXPECT_EQ(run.walk.Quit(), 0) << run.game.Err();
    }
    SavedSettings again = ReadSettings(copy);
    EXPECT_EQ(again.graphicsDetail, saved.graphicsDetail);
    EXPECT_EQ(again.musicVolume, saved.musicVolume);
}

// A browser's page flies in letter by letter, its long description last.
constexpr uint64_t PAGE_MS = 12000;
enum Choice { CHOICE_FIRST, CHOICE_SECOND, CHOICE_THIRD };

// Each branch from a start of its own, so that a walk stays within the first menu track:
// the next track's random pick would change the later screens' backgrounds.
TEST(MenuWalk, TheStatisticsScreensOpenFromTheirMenu) {
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    TempDir dir;
    GameCopy copy(dir.path(), "tavrinel");
    WalkRun run(server, copy);
    ASSERT_TRUE(run.walk.ToMainMenu()) << run.walk.fault;
    ASSERT_TRUE(run.Menu(LINE_STATISTICS)) << run.walk.fault;
    run.Expect("walk_statistics");
    ASSERT_TRUE(run.walk.Choose(ChoiceIconX(CHOICE_SECOND), ChoiceIconY(CHOICE_SECOND))) << run.walk.fault;
    run.Expect("walk_top_competitors");
    ASSERT_TRUE(run.Back()) << run.walk.fault;
    // Without a human player the review shows its notice and no paging.
    ASSERT_TRUE(run.walk.Choose(ChoiceIconX(CHOICE_FIRST), ChoiceIconY(CHOICE_FIRST))) << run.walk.fault;
    run.Expect("walk_review_players_empty");
    ASSERT_TRUE(run.Back()) << run.walk.fault;
    ASSERT_TRUE(run.Back()) << run.walk.fault;
    EXPECT_EQ(run.walk.Quit(), 0) << run.game.Err();
    EXPECT_EQ(run.game.Err(), "");
}

// A loaded machine's game may not look at its input for a while: stopped from before a press
// until well after it, it still takes the press and the pointer's move at the held time, so
// the next screen rests on the same picture.
TEST(MenuWalk, AGameThatLooksLateAtAPressStillRestsOnTheSamePicture) {
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    TempDir dir;
    GameCopy copy(dir.path(), "tavrinel");
    WalkRun run(server, copy);
    ASSERT_TRUE(run.walk.ToMainMenu()) << run.walk.fault;
    ASSERT_EQ(kill(run.game.Pid(), SIGSTOP), 0);
    std::thread resume([&] {
        std::this_thread::sleep_for(1500ms);
        kill(run.game.Pid(), SIGCONT);
    });
    const bool chosen = run.Menu(LINE_STATISTICS);
    resume.join();
    ASSERT_TRUE(chosen) << run.walk.fault;
    run.Expect("walk_statistics");
    ASSERT_TRUE(run.Back()) << run.walk.fault;
    EXPECT_EQ(run.walk.Quit(), 0) << run.game.Err();
}

TEST(MenuWalk, TheResearchBrowsersPageForwardAndBack) {
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    TempDir dir;
    GameCopy copy(dir.path(), "tavrinel");
    WalkRun run(server, copy);
    ASSERT_TRUE(run.walk.ToMainMenu()) << run.walk.fault;
    ASSERT_TRUE(run.Menu(LINE_RESEARCH)) << run.walk.fault;
    run.Expect("walk_tactical_research");
    ASSERT_TRUE(run.walk.Choose(ChoiceIconX(CHOICE_FIRST), ChoiceIconY(CHOICE_FIRST), PAGE_MS)) << run.walk.fault;
    ASSERT_TRUE(run.walk.Choose(NEXT_ICON_X, NEXT_ICON_Y, PAGE_MS)) << run.walk.fault;
    run.Expect("walk_character_browser_second_page");
    ASSERT_TRUE(run.Back()) << run.walk.fault;
    // The arena pages: forward one, back two, which wraps to the last arena.
    ASSERT_TRUE(run.walk.Choose(ChoiceIconX(CHOICE_THIRD), ChoiceIconY(CHOICE_THIRD))) << run.walk.fault;
    ASSERT_TRUE(run.walk.Choose(NEXT_ICON_X, NEXT_ICON_Y, PAGE_MS)) << run.walk.fault;
    ASSERT_TRUE(run.walk.Choose(PREVIOUS_ICON_X, PREVIOUS_ICON_Y, PAGE_MS)) << run.walk.fault;
    ASSERT_TRUE(run.walk.Choose(PREVIOUS_ICON_X, PREVIOUS_ICON_Y, PAGE_MS)) << run.walk.fault;
    run.Expect("walk_arena_information_last_page");
    ASSERT_TRUE(run.Back()) << run.walk.fault;
    ASSERT_TRUE(run.Back()) << run.walk.fault;
    EXPECT_EQ(run.walk.Quit(), 0) << run.game.Err();
    EXPECT_EQ(run.game.Err(), "");
}

}  // namespace
