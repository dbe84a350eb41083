// Saves that write a new file of their own beside the one they replace, whatever stands
// under the name an earlier run used for its new file ("<name>.new"): a file it left, a
// symbolic link to a file elsewhere, to a device or to nothing, a pipe, a folder, one with a
// file in it. Nothing is written outside the folder, nothing waits, nothing that stood there
// is touched, the save lands as a regular file and leaves no new file of its own behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/pipe_wait.h"
#include "common/run_program.h"
#include "common/temp_dir.h"
#include "frontend/match_settings.h"
#include "frontend/record_store.h"
#include "frontend/settings_file.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "support/image.h"

namespace {

namespace fs = std::filesystem;

struct Writer {
    const char* what;
    const char* file;  // in the case's folder, the working folder while it runs
    std::function<void(const std::string& path)> save;
};

const Writer WRITERS[] = {
    {"settings", "states.rec", [](const std::string&) { SaveSettings(); }},
    {"records", "player.rec",
     [](const std::string& path) {
         PlayerStore store(path.c_str());
         PlayerRecord player{};
         std::strcpy(player.nickname, "Saved");
         store.Set(0, player);
         store.Save();
     }},
    {"screenshot", "tv261220034500.jpg",
     [](const std::string& path) {
         Image picture(32, 16, PIXEL_RGB888);
         for (int i = 0; i < 32 * 16 * 3; ++i) picture.pixels[i] = uint8_t(i * 13);
         picture.Save(path.c_str());
     }},
    {"registry", "registry.reg",
     [](const std::string& path) {
         setenv("TAVRINEL_REGISTRY", path.c_str(), 1);
         platform::SetRegistryString("SOFTWARE\\Game", "location", "/opt/game");
         unsetenv("TAVRINEL_REGISTRY");
     }},
};

// What a case puts under the new file's name; `outside` is a file in another folder.
struct Stand {
    const char* what;
    void (*make)(const std::string& fresh, const std::string& outside);
};

const Stand STANDS[] = {
    {"a file an earlier run left", [](const std::string& fresh, const std::string&) { WriteWholeFile(fresh, "torn"); }},
    {"a link to a file elsewhere",
     [](const std::string& fresh, const std::string& outside) { fs::create_symlink(outside, fresh); }},
    {"a link to a missing file elsewhere",
     [](const std::string& fresh, const std::string& outside) { fs::create_symlink(outside + ".none", fresh); }},
    {"a link to /dev/zero",
     [](const std::string& fresh, const std::string&) { fs::create_symlink("/dev/zero", fresh); }},
    {"a pipe", [](const std::string& fresh, const std::string&) { ASSERT_EQ(::mkfifo(fresh.c_str(), 0600), 0); }},
    {"an empty folder", [](const std::string& fresh, const std::string&) { fs::create_directory(fresh); }},
    {"a folder with a file in it",
     [](const std::string& fresh, const std::string&) {
         fs::create_directory(fresh);
         WriteWholeFile(fresh + "/kept", "kept");
     }},
};

// What stood under the name, as it stood: the kind and, for a file or link, what it holds.
std::string Describe(const std::string& name) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(name, error);
    if (fs::is_symlink(status)) return "link to " + fs::read_symlink(name).string();
    if (fs::is_fifo(status)) return "pipe";
    if (fs::is_directory(status)) {
        std::string inside = "folder:";
        for (const fs::directory_entry& e : fs::directory_iterator(name))
            inside += " " + e.path().filename().string() + "=" + ReadWholeFile(e.path().string());
        return inside;
    }
    if (fs::is_regular_file(status)) return "file " + ReadWholeFile(name);
    return "nothing";
}

bool IsLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

TEST(ReplacedFiles, WhateverStandsUnderTheNewNameTheSaveLandsInTheFolderWithoutWaiting) {
    for (const Writer& writer : WRITERS) {
        // What the writer saves into a folder where nothing is in its way.
        std::string expected;
        {
            TempDir clean;
            ScopedWorkingDir inDir{clean.path()};
            writer.save(clean.File(writer.file));
            expected = ReadWholeFile(clean.File(writer.file));
            ASSERT_FALSE(expected.empty()) << writer.what;
        }
        for (const Stand& stand : STANDS) {
            SCOPED_TRACE(std::string(writer.what) + " over " + stand.what);
            TempDir dir, elsewhere;
            ScopedWorkingDir inDir{dir.path()};
            const std::string path = dir.File(writer.file), fresh = path + ".new";
            const std::string outside = elsewhere.File("player data");
            WriteWholeFile(outside, "what the link names");
            WriteWholeFile(path, "the previous file");
            stand.make(fresh, outside);
            const std::string stood = Describe(fresh);
            testing::internal::CaptureStderr();
            const bool inTime = EndsWithoutWaitingOnPipe(fresh, [&] { writer.save(path); });
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_TRUE(inTime) << "the save waited";
            EXPECT_EQ(ReadWholeFile(outside), "what the link names") << "written outside the folder";
            EXPECT_FALSE(fs::exists(outside + ".none")) << "made outside the folder";
            EXPECT_FALSE(IsLink(path)) << "a link put in place of the file";
            EXPECT_EQ(ReadWholeFile(path), expected) << "not saved";
            EXPECT_EQ(said, "");
            EXPECT_EQ(Describe(fresh), stood) << "what stood under the old name was touched";
            EXPECT_EQ(NewFilesBeside(path), std::vector<std::string>{}) << "a new file of the save's own is left";
            // A second save over the first, the stand still there.
            testing::internal::CaptureStderr();
            writer.save(path);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            EXPECT_EQ(ReadWholeFile(path), expected) << "not saved again";
        }
    }
}

// Two games started in one folder saving the same files at the same moment: each program
// saves the key bindings (a store's file) and the settings over and over, each save its own
// bytes. Every save lands whole: whenever the other program or a reader looks, the file is
// one of the saves as a whole, no save fails, and the file at the end is the last save of
// one of the two.
constexpr const char* SAVER_VARIABLE = "TAVRINEL_TWO_SAVERS";
constexpr const char* BINDINGS_FILE = "saves/keyboard.rec";  // a name the global stores do not use
constexpr int SAVER_ROUNDS = 300;
constexpr int BINDINGS = 14;

// The scan code program `who` (1 or 2) binds at `index` in its round `round`.
uint8_t SavedCode(int who, int round, int index) {
    return index == 0   ? uint8_t(who)
           : index == 1 ? uint8_t(round)
           : index == 2 ? uint8_t(round >> 8)
                        : uint8_t(who * 16 + index);
}

// The settings program `who` saves in its round `round`: the play mode tells the program and
// the selected player the round.
void SetSavedSettings(int who, int round) {
    SetPlayMode(who);
    SetSelectedPlayer(round);
}

// The saver `who` and its round from a whole bindings file; false when the bytes are no save of
// either program.
bool ReadBindings(const std::string& bytes, int* who, int* round) {
    if (bytes.size() != 4 + BINDINGS || bytes.substr(0, 4) != std::string("\x0e\0\0\0", 4)) return false;
    *who = uint8_t(bytes[4]);
    *round = uint8_t(bytes[5]) | uint8_t(bytes[6]) << 8;
    if ((*who != 1 && *who != 2) || *round >= SAVER_ROUNDS) return false;
    for (int i = 0; i < BINDINGS; ++i)
        if (uint8_t(bytes[size_t(4 + i)]) != SavedCode(*who, *round, i)) return false;
    return true;
}

bool ReadSettings(const std::string& bytes, int* who, int* round) {
    if (bytes.size() != SAVED_SETTINGS_SIZE) return false;
    SavedSettings read;
    DecodeSettings(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &read);
    *who = read.playMode;
    *round = read.selectedPlayer;
    if ((*who != 1 && *who != 2) || *round < 0 || *round >= SAVER_ROUNDS) return false;
    uint8_t expected[SAVED_SETTINGS_SIZE];
    SetSavedSettings(*who, *round);
    SavedSettings s;
    s.graphicsDetail = GetGraphicsDetail();
    s.mouseSensitivity = GetMouseSensitivity();
    s.soundVolume = GetSoundVolume();
    s.musicVolume = GetMusicVolume();
    s.playMode = *who;
    s.selectedPlayer = *round;
    EncodeSettings(s, expected);
    return bytes == std::string(reinterpret_cast<const char*>(expected), sizeof expected);
}

// One of the two programs: run by the test below in a process of its own.
TEST(TwoSaversChild, SavesTheBindingsAndTheSettingsRoundAfterRound) {
    const char* who = std::getenv(SAVER_VARIABLE);
    if (!who) GTEST_SKIP() << "run by ReplacedFiles.TwoProgramsSavingTheSameFilesAtOnceLoseNothingSilently";
    const int me = std::atoi(who);
    SetGraphicsDetail(0.5f);
    SetMouseSensitivity(0.5f);
    SetSoundVolume(1.0f);
    SetMusicVolume(0.5f);
    SetSelectedWeapon(0);
    SetSelectedArena(0);
    KeyboardStore bindings(BINDINGS_FILE);
    for (int round = 0; round < SAVER_ROUNDS; ++round) {
        for (int i = 0; i < BINDINGS; ++i) bindings.Set(i, SavedCode(me, round, i));
        bindings.Save();
        SetSavedSettings(me, round);
        SaveSettings();
    }
}

TEST(ReplacedFiles, TwoProgramsSavingTheSameFilesAtOnceLoseNothingSilently) {
    TempDir dir;
    fs::create_directories(dir.path() / "saves");
    SetGraphicsDetail(0.5f);
    SetMouseSensitivity(0.5f);
    SetSoundVolume(1.0f);
    SetMusicVolume(0.5f);
    pid_t savers[2];
    for (int who = 1; who <= 2; ++who) {
        savers[who - 1] = SpawnProgram(platform::GetModulePath(), {"--gtest_filter=TwoSaversChild.*"},
                                       dir.path().string(), {std::string(SAVER_VARIABLE) + "=" + std::to_string(who)},
                                       dir.File("out" + std::to_string(who)), dir.File("err" + std::to_string(who)));
        ASSERT_GT(savers[who - 1], 0);
    }
    // While they save, whatever a reader finds is a whole save of one of them.
    int looks = 0, torn = 0, running = 2;
    std::string tornBytes;
    int codes[2] = {-1, -1};
    while (running > 0) {
        for (const char* file : {BINDINGS_FILE, SETTINGS_FILE_NAME}) {
            const std::string path = dir.File(file);
            if (!fs::exists(path)) continue;
            const std::string bytes = ReadWholeFile(path);
            int who = 0, round = 0;
            ++looks;
            const bool whole =
                file == BINDINGS_FILE ? ReadBindings(bytes, &who, &round) : ReadSettings(bytes, &who, &round);
            if (!whole && torn++ == 0) tornBytes = std::string(file) + ": " + std::to_string(bytes.size()) + " bytes";
        }
        for (int i = 0; i < 2; ++i) {
            int status = 0;
            if (codes[i] == -1 && waitpid(savers[i], &status, WNOHANG) == savers[i]) {
                codes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                --running;
            }
        }
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("program " + std::to_string(i + 1));
        const std::string out = ReadWholeFile(dir.File("out" + std::to_string(i + 1)));
        const std::string err = ReadWholeFile(dir.File("err" + std::to_string(i + 1)));
        EXPECT_EQ(codes[i], 0) << out << err;
        EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
        size_t failed = 0;
        for (size_t at = err.find("Could not save"); at != std::string::npos; at = err.find("Could not save", at + 1))
            ++failed;
        EXPECT_EQ(failed, 0u) << "of " << 2 * SAVER_ROUNDS << " saves; the first: " << err.substr(0, err.find('\n'));
        if (failed == 0) EXPECT_EQ(err, "");
    }
    std::printf("%d looks at the two files while both saved, %d found no whole save\n", looks, torn);
    EXPECT_EQ(torn, 0) << "of " << looks << " looks; the first: " << tornBytes;
    // The file at the end is the last save of one of the two.
    int who = 0, round = 0;
    EXPECT_TRUE(ReadBindings(ReadWholeFile(dir.File(BINDINGS_FILE)), &who, &round));
    EXPECT_EQ(round, SAVER_ROUNDS - 1) << "the bindings file is not a last save";
    EXPECT_TRUE(ReadSettings(ReadWholeFile(dir.File(SETTINGS_FILE_NAME)), &who, &round));
    EXPECT_EQ(round, SAVER_ROUNDS - 1) << "the settings file is not a last save";
    EXPECT_EQ(NewFilesBeside(dir.File(BINDINGS_FILE)), std::vector<std::string>{});
    EXPECT_EQ(NewFilesBeside(dir.File(SETTINGS_FILE_NAME)), std::vector<std::string>{});
}

}  // namespace
