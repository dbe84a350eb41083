// The game told to end by a signal, as a desktop logout or a kill does: it ends as when its
// window is closed, with its settings and records written and exit code 0.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

#include "e2e/game_run.h"
#include "frontend/settings_file.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(SignalRun, TermIntAndHangUpEndTheGameAsAClosedWindowDoes) {
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(number));
        TempDir dir;
        GameCopy copy(dir.path(), "tavrinel");
        // A saved weapon and arena: every run starts them at the first, so the file read
        // back after the run shows that it was written at the end.
        SavedSettings kept;
        kept.selectedWeapon = 4;
        kept.selectedArena = 5;
        uint8_t bytes[SAVED_SETTINGS_SIZE];
        EncodeSettings(kept, bytes);
        WriteWholeFile(copy.File(SETTINGS_FILE_NAME), std::string(reinterpret_cast<char*>(bytes), sizeof bytes));

        XWatch watch(server);
        GameSession session(server, watch);
        GameProcess game(copy, server);
        ASSERT_NE(session.WaitForDisplay(20s), 0u) << game.Err();
        ASSERT_EQ(kill(game.Pid(), number), 0);
        EXPECT_EQ(game.Wait(30s), 0) << game.Err();
        const std::string saved = ReadWholeFile(copy.File(SETTINGS_FILE_NAME));
        ASSERT_EQ(saved.size(), SAVED_SETTINGS_SIZE);
        SavedSettings read;
        DecodeSettings(reinterpret_cast<const uint8_t*>(saved.data()), saved.size(), &read);
        EXPECT_EQ(read.selectedWeapon, 0) << "the settings were written at the end";
        EXPECT_EQ(read.selectedArena, 0);
        for (const char* file : {"player.rec", "weapon.rec", "arena.rec", "keyboard.rec"})
            EXPECT_FALSE(ReadWholeFile(copy.File(file)).empty()) << file;
    }
}

}  // namespace
