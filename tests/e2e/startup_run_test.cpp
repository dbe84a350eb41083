// The game from a copy of the runtime folder on an X server, as a player starts it: the
// splash while it loads, then its window with the intro, then Escape and the main menu's
// Surrender to end it; and what the run leaves in the folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/game_run.h"
#include "frontend/settings_file.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The pointer leads into the caller's vector, so that vector must outlive it; null means the watch
// never recorded a window with this id.
const XWindowInfo* Find(const std::vector<XWindowInfo>& windows, unsigned long id) {
    for (const XWindowInfo& w : windows)
        if (w.id == id) return &w;
    return nullptr;
}

TEST(StartupRun, TheSplashShowsWhileLoadingThenTheWindowOpensCentredAndSurrenderEndsTheGame) {
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    // The watch connects before the game starts, because it learns of windows from their creation
    // events and would not know one that was already there.
    XWatch watch(server);
    ASSERT_TRUE(watch.Connected());
    GameSession session(server, watch);
    TempDir dir;
    GameCopy copy(dir.path(), "tavrinel");
    GameProcess game(copy, server);
    ASSERT_TRUE(game.Started());

    unsigned long splash = session.WaitForSplash(20s);
    ASSERT_NE(splash, 0u) << game.Err();
    Frame frame;
    ASSERT_TRUE(session.WaitForSteadyFrame(splash, 1500ms, &frame));
    EXPECT_EQ(CompareWithE2eGolden("splash", frame), "");
    int x = 0, y = 0;
    ASSERT_TRUE(watch.Origin(splash, &x, &y));
    // The screen is taken to be 1024x768; half of what the window leaves free on each axis is its
    // expected corner, rounded down by the integer division.
    EXPECT_EQ(x, (1024 - SPLASH_WIDTH) / 2);
    EXPECT_EQ(y, (768 - SPLASH_HEIGHT) / 2);

    unsigned long display = session.WaitForDisplay(20s);
    ASSERT_NE(display, 0u) << game.Err();
    ASSERT_TRUE(watch.Origin(display, &x, &y));
    EXPECT_EQ(x, (1024 - DISPLAY_WIDTH) / 2);
    EXPECT_EQ(y, (768 - DISPLAY_HEIGHT) / 2);
    // The intro draws over the whole window.
    EXPECT_TRUE(watch.WaitFor([&] { return session.Grab(display, &frame) && DrawnShare(frame) > 0.5; }, 10s));
    EXPECT_EQ(session.Quit(game, display, 30s), 0) << game.Err();
    // The last unmap and destroy events may still be unread when the game has ended. Windows()
    // hands out copies, so they have to be pumped in before the copy is taken.
    watch.Pump();
    const std::vector<XWindowInfo> windows = watch.Windows();
    const XWindowInfo* shown = Find(windows, splash);
    const XWindowInfo* opened = Find(windows, display);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(opened, nullptr);
    // These stamps are running event numbers, not times, so they compare in the order the server
    // reported things. A stamp above 0 proves the splash was really taken down, and the next check
    // needs that: a stamp still at 0 would pass it too.
    EXPECT_GT(shown->unmappedAt, 0);
    EXPECT_LT(shown->unmappedAt, opened->mappedAt) << "the splash goes before the window opens";
    for (const XWindowInfo& w : windows) EXPECT_FALSE(w.mapped) << "nothing of the game is left on the screen";
    EXPECT_EQ(game.Err(), "");
}

TEST(StartupRun, StartUpToShutDownKeepsTheConfigurationAndLeavesTheRecords) {
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    TempDir dir;
    GameCopy copy(dir.path(), "tavrinel");
    // A configuration a player left: every field off its default.
    SavedSettings kept;
    // All four fractions are exact in binary, so the values read back can be compared with plain
    // equality.
    kept.graphicsDetail = 0.25f;
    kept.mouseSensitivity = 0.75f;
    kept.soundVolume = 0.125f;
    kept.musicVolume = 1.0f;
    kept.playMode = 3;
    kept.selectedPlayer = 2;
    kept.selectedWeapon = 4;
    kept.selectedArena = 5;
    uint8_t bytes[SAVED_SETTINGS_SIZE];
    EncodeSettings(kept, bytes);
    WriteWholeFile(copy.File(SETTINGS_FILE_NAME), std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
    // Old text in the log makes the later size check mean something: 0 bytes then shows that the
    // run emptied the file.
    WriteWholeFile(copy.File("dabber.log"), "left over\n");

    const char* records[] = {"player.rec", "weapon.rec", "arena.rec", "keyboard.rec"};
    std::string firstRun[4];
    // Both runs use the same folder, so the second reads the settings and records the first one
    // left behind.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first run" : "second run");
        // A new watch for each run starts with no windows, so the display found cannot be the one
        // from the run before.
        XWatch watch(server);
        GameSession session(server, watch);
        GameProcess game(copy, server);
        unsigned long display = session.WaitForDisplay(20s);
        ASSERT_NE(display, 0u) << game.Err();
        ASSERT_EQ(session.Quit(game, display, 30s), 0) << game.Err();
        EXPECT_EQ(game.Err(), "");
        const std::string saved = ReadWholeFile(copy.File(SETTINGS_FILE_NAME));
        // A wrong size ends the test here, before bytes that are not whole settings are decoded.
        ASSERT_EQ(saved.size(), SAVED_SETTINGS_SIZE);
        SavedSettings read;
        DecodeSettings(reinterpret_cast<const uint8_t*>(saved.data()), saved.size(), &read);
        EXPECT_EQ(read.graphicsDetail, kept.graphicsDetail);
        EXPECT_EQ(read.mouseSensitivity, kept.mouseSensitivity);
        EXPECT_EQ(read.soundVolume, kept.soundVolume);
        EXPECT_EQ(read.musicVolume, kept.musicVolume);
        EXPECT_EQ(read.playMode, kept.playMode);
        EXPECT_EQ(read.selectedPlayer, kept.selectedPlayer);
        EXPECT_EQ(read.selectedWeapon, 0) << "weapon and arena start at the first each run";
        EXPECT_EQ(read.selectedArena, 0);
        EXPECT_TRUE(fs::exists(copy.File("dabber.log")));
        EXPECT_EQ(fs::file_size(copy.File("dabber.log")), 0u) << "the log is made empty and stays off";
        for (int i = 0; i < 4; ++i) {
            const std::string contents = ReadWholeFile(copy.File(records[i]));
            // Checked in both runs, so that two empty files cannot pass as unchanged records.
            EXPECT_FALSE(contents.empty()) << records[i];
            if (run == 0)
                firstRun[i] = contents;
            else
                EXPECT_EQ(contents, firstRun[i]) << records[i] << " changed over a run without play";
        }
    }
}

}  // namespace
