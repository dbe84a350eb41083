// "states.rec": defaults, clamping, the selections that always start at 0, short files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <future>
#include <thread>

#include "common/full_disk.h"
#include "common/temp_dir.h"
#include "frontend/game_state.h"
#include "frontend/match_settings.h"
#include "frontend/record_store.h"
#include "frontend/settings_file.h"
#include "record_helpers.h"

namespace {

namespace fs = std::filesystem;

std::string SettingsBytes(float detail, float mouse, float sound, float music, int32_t mode, int32_t player,
                          int32_t weapon, int32_t arena) {
    return Le32(std::bit_cast<uint32_t>(detail)) + Le32(std::bit_cast<uint32_t>(mouse)) +
           Le32(std::bit_cast<uint32_t>(sound)) + Le32(std::bit_cast<uint32_t>(music)) + Le32(uint32_t(mode)) +
           Le32(uint32_t(player)) + Le32(uint32_t(weapon)) + Le32(uint32_t(arena));
}

class SettingsFileTest : public ::testing::Test {
protected:
    SettingsFileTest() {
        // Values no load would give, so every field is seen to be set.
        SetGraphicsDetail(0.1f);
        SetMouseSensitivity(0.2f);
        SetSoundVolume(0.3f);
        SetMusicVolume(0.4f);
        SetPlayMode(4);
        SetSelectedPlayer(9);
        SetSelectedWeapon(9);
        SetSelectedArena(9);
    }
    void ExpectSettings(float detail, float mouse, float sound, float music, int32_t mode, int32_t player) {
        EXPECT_EQ(GetGraphicsDetail(), detail);
        EXPECT_EQ(GetMouseSensitivity(), mouse);
        EXPECT_EQ(GetSoundVolume(), sound);
        EXPECT_EQ(GetMusicVolume(), music);
        EXPECT_EQ(GetPlayMode(), mode);
        EXPECT_EQ(GetSelectedPlayer(), player);
        EXPECT_EQ(GetSelectedWeapon(), 0);
        EXPECT_EQ(GetSelectedArena(), 0);
    }
    TempDir dir;
    ScopedWorkingDir inDir{dir.path()};
};

TEST_F(SettingsFileTest, MissingFileGivesTheDefaultsAndIsNotCreated) {
    LoadSettings();
    ExpectSettings(0.5f, 0.5f, 1.0f, 0.5f, PLAYMODE_ARCADE, 0);
    EXPECT_FALSE(fs::exists("states.rec"));
}

TEST_F(SettingsFileTest, LoadClampsLevelsAndStartsWeaponAndArenaAtZero) {
    WriteWholeFile("states.rec", SettingsBytes(0.75f, -2.0f, 3.0f, std::nanf(""), 3, 42, 5, 3));
    LoadSettings();
    ExpectSettings(0.75f, 0.0f, 1.0f, 0.0f, PLAYMODE_ATTACK_DEFEND, 42);
    SaveSettings();
    EXPECT_EQ(ReadWholeFile("states.rec"), SettingsBytes(0.75f, 0.0f, 1.0f, 0.0f, 3, 42, 0, 0));
}

TEST_F(SettingsFileTest, SaveWritesTheEightSettingsInOrder) {
    SetSelectedWeapon(6);
    SetSelectedArena(4);
    SaveSettings();
    EXPECT_EQ(ReadWholeFile("states.rec"), SettingsBytes(0.1f, 0.2f, 0.3f, 0.4f, 4, 9, 6, 4));
    WriteWholeFile("states.rec", std::string(100, 'q'));
    SaveSettings();
    EXPECT_EQ(fs::file_size("states.rec"), 32u) << "exactly 32 bytes after every save";
}

// A play mode or selection outside its range reads as its default and is never written
// back; the levels are clamped.
TEST_F(SettingsFileTest, ValuesOutOfRangeReadAsTheDefaultAndAreNotSavedBack) {
    struct Case {
        int32_t mode, player;
        int32_t loadedMode, loadedPlayer;
    } cases[] = {
        {0x7FFFFFFF, -5, PLAYMODE_ARCADE, 0},
        {PLAYMODE_MULTIPLAYER + 1, PlayerStore::MAX_RECORDS, PLAYMODE_ARCADE, 0},
        {-1, INT32_MIN, PLAYMODE_ARCADE, 0},
        {PLAYMODE_MULTIPLAYER, PlayerStore::MAX_RECORDS - 1, PLAYMODE_MULTIPLAYER, PlayerStore::MAX_RECORDS - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        WriteWholeFile("states.rec", SettingsBytes(0.25f, 0.75f, 0.5f, 0.5f, c.mode, c.player, -3, 999));
        LoadSettings();
        ExpectSettings(0.25f, 0.75f, 0.5f, 0.5f, c.loadedMode, c.loadedPlayer);
        SaveSettings();
        EXPECT_EQ(ReadWholeFile("states.rec"),
                  SettingsBytes(0.25f, 0.75f, 0.5f, 0.5f, c.loadedMode, c.loadedPlayer, 0, 0));
    }
    // What a run set out of range is not written either.
    const struct {
        int32_t mode, player, weapon, arena;
    } set[] = {{-2, -1, -1, -1}, {6, PlayerStore::MAX_RECORDS, WeaponStore::MAX_RECORDS, ArenaStore::MAX_RECORDS}};
    for (const auto& v : set) {
        SetPlayMode(v.mode);
        SetSelectedPlayer(v.player);
        SetSelectedWeapon(v.weapon);
        SetSelectedArena(v.arena);
        SaveSettings();
        EXPECT_EQ(ReadWholeFile("states.rec"), SettingsBytes(0.25f, 0.75f, 0.5f, 0.5f, 0, 0, 0, 0)) << v.mode;
    }
}

TEST_F(SettingsFileTest, ShortFileFillsTheWholeFieldsItHolds) {
    std::string full = SettingsBytes(0.25f, 0.75f, 0.125f, 0.625f, 2, 17, 0, 0);
    struct Case {
        size_t length;
        float detail, mouse, sound, music;
        int32_t mode, player;
    } cases[] = {
        {0, 0.5f, 0.5f, 1.0f, 0.5f, 0, 0},
        {6, 0.25f, 0.5f, 1.0f, 0.5f, 0, 0},  // half a field keeps its default
        {16, 0.25f, 0.75f, 0.125f, 0.625f, 0, 0},
        {23, 0.25f, 0.75f, 0.125f, 0.625f, 2, 0},
        {24, 0.25f, 0.75f, 0.125f, 0.625f, 2, 17},
    };
    for (const Case& c : cases) {
        WriteWholeFile("states.rec", full.substr(0, c.length));
        LoadSettings();
        SCOPED_TRACE(c.length);
        ExpectSettings(c.detail, c.mouse, c.sound, c.music, c.mode, c.player);
    }
}

// What names no regular file (a pipe nobody writes, a device, a folder) loads as a missing
// file, at once: a pipe must not hold the start-up before any window.
TEST_F(SettingsFileTest, WhatIsNoRegularFileLoadsAsMissingWithoutWaiting) {
    struct Case {
        const char* kind;
        void (*make)();
    } cases[] = {
        {"pipe", [] { ASSERT_EQ(::mkfifo("states.rec", 0600), 0); }},
        {"device", [] { fs::create_symlink("/dev/zero", "states.rec"); }},
        {"folder", [] { fs::create_directory("states.rec"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        fs::remove_all("states.rec");
        c.make();
        SetGraphicsDetail(0.1f);
        std::promise<void> loaded;
        std::future<void> done = loaded.get_future();
        std::thread loader([&] {
            LoadSettings();
            loaded.set_value();
        });
        const bool inTime = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        if (!inTime) {
            // A load held in the pipe's open is let go by a writer that comes and leaves.
            int writer = ::open("states.rec", O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
        loader.join();
        EXPECT_TRUE(inTime) << "the load waited on the " << c.kind;
        ExpectSettings(0.5f, 0.5f, 1.0f, 0.5f, PLAYMODE_ARCADE, 0);
    }
    fs::remove_all("states.rec");
}

TEST_F(SettingsFileTest, FailedSaveKeepsThePreviousFile) {
    std::string before = SettingsBytes(0.5f, 0.5f, 1.0f, 0.5f, 1, 2, 0, 0);
    WriteWholeFile("states.rec", before);
    // The disk fills up halfway through the new file.
    {
        FullDisk full(16);
        SaveSettings();
    }
    EXPECT_EQ(ReadWholeFile("states.rec"), before);
    EXPECT_EQ(NewFilesBeside("states.rec"), std::vector<std::string>{});
}

// A save that failed (a full disk) is not taken for one that was written: the next save
// writes the settings even when they have not changed since, and a change made meanwhile
// reaches the file.
TEST_F(SettingsFileTest, ASaveThatFailedIsMadeAgainByTheNextOne) {
    SaveSettings();
    const std::string first = ReadWholeFile("states.rec");
    ASSERT_EQ(first, SettingsBytes(0.1f, 0.2f, 0.3f, 0.4f, 4, 9, 9, 9));
    SetSoundVolume(0.75f);
    {
        FullDisk full(16);
        SaveSettingsIfChanged();
    }
    EXPECT_EQ(ReadWholeFile("states.rec"), first) << "the full disk kept the file";
    SaveSettingsIfChanged();
    EXPECT_EQ(ReadWholeFile("states.rec"), SettingsBytes(0.1f, 0.2f, 0.75f, 0.4f, 4, 9, 9, 9))
        << "the change that could not be written is written by the next save";
}

}  // namespace
