// The record files of a whole run of the game: made on the first run, kept on the next.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/game_folder.h"
#include "record_helpers.h"

namespace {

namespace fs = std::filesystem;

// The game with the recording plug-in and the menu fonts, which is as far as start-up
// reaches today.
struct RecordsGame : GameFolder {
    RecordsGame() {
        AddDriver("plugin_recording");
        AddMenuFonts();
    }
};

TEST(GameRecords, FirstRunWritesCompleteFilesAndTheNextKeepsThem) {
    RecordsGame game;
    ProgramResult first = game.Run();
    ASSERT_EQ(first.exitCode, 0) << first.err;
    struct File {
        const char* name;
        size_t size;
        uint32_t count;
    } files[] = {{"player.rec", 19004, 50}, {"weapon.rec", 2148, 8}, {"arena.rec", 7424, 5}, {"keyboard.rec", 18, 14}};
    std::vector<std::string> written;
    for (const File& f : files) {
        std::string bytes = game.Read(f.name);
        ASSERT_EQ(bytes.size(), f.size) << f.name;
        EXPECT_EQ(ReadLe32(bytes, 0), f.count) << f.name;
        written.push_back(bytes);
    }
    EXPECT_EQ(game.Read("keyboard.rec").substr(4), "\x4B\x4D\x11\x1F\x13\x12\x2C\x39\x1E\x20\x18\x26\x2E\x2A");
    std::string settings = game.Read("states.rec");
    ASSERT_EQ(settings.size(), 32u);
    EXPECT_EQ(ReadLe32(settings, 8), 0x3F800000u) << "sound volume 1.0 by default";

    // A later run seeds nothing and changes nothing, so every file is written back as it was.
    ProgramResult second = game.Run();
    ASSERT_EQ(second.exitCode, 0) << second.err;
    for (size_t i = 0; i < written.size(); ++i) EXPECT_EQ(game.Read(files[i].name), written[i]) << files[i].name;
    EXPECT_EQ(game.Read("states.rec"), settings);
}

TEST(GameRecords, SettingsAreLoadedAtStartAndSavedAtShutDown) {
    RecordsGame game;
    // Sound volume 3.0 and weapon 5, arena 3: clamped and reset on the way through.
    std::string stored = Le32(0x3E800000u) + Le32(0x3F000000u) + Le32(0x40400000u) + Le32(0x3F000000u) + Le32(2) +
                         Le32(7) + Le32(5) + Le32(3);
    WriteWholeFile(game.dir.File("states.rec"), stored);
    ProgramResult r = game.Run();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string saved = game.Read("states.rec");
    std::string expected = Le32(0x3E800000u) + Le32(0x3F000000u) + Le32(0x3F800000u) + Le32(0x3F000000u) + Le32(2) +
                           Le32(7) + Le32(0) + Le32(0);
    EXPECT_EQ(saved, expected);
}

}  // namespace
