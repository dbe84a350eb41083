// The game program itself, started in a folder of its own with or without a plug-in.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/game_folder.h"
#include "engine/timer.h"
#include "menulib/menu_fonts.h"
#include "menulib/mouse_pointer.h"
#include "platform/clock.h"

namespace {

namespace fs = std::filesystem;

TEST(GameStartup, NoPluginBesideTheProgram) {
    GameFolder game;
    ProgramResult r = game.Run();
    EXPECT_EQ(r.exitCode, 1) << "a failed start-up must not look like success";
    EXPECT_NE(r.err.find("Error: Unable to open video device.\n"), std::string::npos) << r.err;
}

TEST(GameStartup, PluginWithoutDevice) {
    GameFolder game;
    game.AddDriver("plugin_no_device");
    ProgramResult r = game.Run();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Error: Unable to open child device.\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("video device"), std::string::npos);
}

// Either menu font that cannot be built ends the start-up, as both missing do.
TEST(GameStartup, MissingMenuFontEndsWithExitCodeOne) {
    struct Case {
        const char* what;
        std::vector<const char*> missing;
    } const cases[] = {
        {"both", {MENU_FONT1_FILE, MENU_FONT2_FILE}},
        {"font 1", {MENU_FONT1_FILE}},
        {"font 2", {MENU_FONT2_FILE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder game;
        game.AddDriver("plugin_recording");
        game.AddMenuFonts();
        for (const char* file : c.missing) ASSERT_TRUE(fs::remove(game.dir.path() / file)) << file;
        ProgramResult r = game.Run();
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.out.find("[FONT: Init failed]\n"), std::string::npos) << r.out;
        EXPECT_EQ(ReadWholeFile(game.dir.File("device.log")).substr(0, 13), "Open 640 480\n");
        EXPECT_TRUE(fs::exists(game.dir.path() / "player.rec")) << "the exit-time handlers still ran";
    }
}

TEST(GameStartup, OpensTheDeviceUploadsTheFontsAndLeavesAnEmptyLog) {
    GameFolder game;
    game.AddDriver("plugin_recording");
    game.AddMenuFonts();
    WriteWholeFile(game.dir.File("dabber.log"), "left over\n");
    ProgramResult r = game.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
    std::string device = ReadWholeFile(game.dir.File("device.log"));
    EXPECT_EQ(device.substr(0, 13), "Open 640 480\n") << device;
    // Both menu fonts and every pointer frame go to the device at start-up, then the intro's
    // environment picture, before the first screen releases anything.
    std::string startup = device.substr(0, device.find("ReleaseAll"));
    size_t uploads = 0;
    for (size_t at = startup.find("CreateTexture\nLoadTexture\n"); at != std::string::npos;
         at = startup.find("CreateTexture\nLoadTexture\n", at + 1))
        ++uploads;
    EXPECT_EQ(uploads, size_t(2 + POINTER_FRAMES + 1)) << device;
    EXPECT_EQ(device.substr(device.size() - 6), "Close\n") << device;
    EXPECT_TRUE(fs::exists(game.dir.path() / "dabber.log"));
    EXPECT_EQ(fs::file_size(game.dir.path() / "dabber.log"), 0u);
}

// The game on the driven clock, let run as far as it wants: the game's own time when it
// ended, in milliseconds (the clock starts at 0 and moves only with the game's turns and
// sleeps).
uint64_t GameTimeAtTheEnd(GameFolder& game, ProgramResult* result) {
    std::string clock;
    for (uint64_t word : {uint64_t(3600000), uint64_t(0)})
        for (int i = 0; i < 8; ++i) clock += char(uint8_t(word >> (8 * i)));
    WriteWholeFile(game.dir.File("clock"), clock);
    *result = RunProgram(game.dir.File("game"), {}, game.dir.path().string(),
                         {"TAVRINEL_RECORDING_LOG=" + game.dir.File("device.log"),
                          std::string(platform::TEST_CLOCK_VARIABLE) + "=" + game.dir.File("clock")});
    const std::string words = ReadWholeFile(game.dir.File("clock"));
    uint64_t now = 0;
    for (int i = 15; i >= 8 && words.size() == 16; --i) now = now << 8 | uint8_t(words[size_t(i)]);
    return now;
}

// The splash stands for two seconds of the game's clock before the device opens; the few
// turns after it (the intro, which finds no backgrounds here, and the loop's end) take
// a few hundred milliseconds more.
TEST(GameStartup, TheSplashStandsForTwoSeconds) {
    GameFolder game;
    game.AddDriver("plugin_recording");
    game.AddMenuFonts();
    ProgramResult r;
    const uint64_t ended = GameTimeAtTheEnd(game, &r);
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(game.DeviceLog().substr(0, 13), "Open 640 480\n");
    // The timer's calibration takes the clock's first 120 ms, then the splash's wait starts.
    EXPECT_GT(ended, 2000u + TIMER_CALIBRATION_MS);
    EXPECT_LT(ended, 2700u);
}

// Told to end during the splash's wait, the game writes its records and settings at once,
// before anything slow of the start-up it still goes through: here the driver hangs when
// asked for its device, and the files are already there when it does.
TEST(GameStartup, AQuitSignalDuringTheSplashWritesTheFilesBeforeTheDriverLoads) {
    GameFolder game;
    game.AddDriver("plugin_recording");
    game.AddMenuFonts();
    // The driven clock held at 1000 ms, inside the splash's two seconds.
    std::string clock;
    for (uint64_t word : {uint64_t(1000), uint64_t(0)})
        for (int i = 0; i < 8; ++i) clock += char(uint8_t(word >> (8 * i)));
    WriteWholeFile(game.dir.File("clock"), clock);
    const std::string hung = game.dir.File("hung");
    const pid_t pid = SpawnProgram(
        game.dir.File("game"), {}, game.dir.path().string(),
        {"TAVRINEL_RECORDING_HANG=" + hung, std::string(platform::TEST_CLOCK_VARIABLE) + "=" + game.dir.File("clock")},
        game.dir.File("out"), game.dir.File("err"));
    ASSERT_GT(pid, 0);
    auto gameTime = [&] {
        const std::string words = ReadWholeFile(game.dir.File("clock"));
        uint64_t now = 0;
        for (int i = 15; i >= 8 && words.size() == 16; --i) now = now << 8 | uint8_t(words[size_t(i)]);
        return now;
    };
    // Generous waits: a loaded machine can take long to start a program; each ends early.
    auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 1200 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return done();
    };
    const bool inTheWait = waitFor([&] { return gameTime() == 1000; });
    if (inTheWait) kill(pid, SIGTERM);
    const bool driverHung = inTheWait && waitFor([&] { return fs::exists(hung); });
    const bool settings = fs::exists(game.dir.File("states.rec")), players = fs::exists(game.dir.File("player.rec"));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_TRUE(inTheWait) << "the splash's wait was never reached\n" << game.Read("err");
    ASSERT_TRUE(driverHung) << "the driver was never asked for its device\n" << game.Read("err");
    EXPECT_TRUE(settings) << "the settings were not written before the driver loaded";
    EXPECT_TRUE(players) << "the records were not written before the driver loaded";
}

// A menu font whose texture the device refuses ends the start-up without a message; the
// device is closed and no screen runs.
TEST(GameStartup, AFontUploadThatFailsEndsTheStartup) {
    GameFolder game;
    game.AddDriver("plugin_recording");
    game.AddMenuFonts();
    ProgramResult r =
        RunProgram(game.dir.File("game"), {}, game.dir.path().string(),
                   {"TAVRINEL_RECORDING_LOG=" + game.dir.File("device.log"), "TAVRINEL_RECORDING_FAIL_LOAD=1"});
    EXPECT_EQ(r.exitCode, 1) << r.err << r.out;
    EXPECT_EQ(r.err.find("Error:"), std::string::npos) << r.err;
    std::string device = game.DeviceLog();
    EXPECT_EQ(device.substr(0, 13), "Open 640 480\n") << device;
    EXPECT_NE(device.find("LoadTexture\n"), std::string::npos) << device;
    EXPECT_EQ(device.find("ReleaseAll"), std::string::npos) << "no screen ran: " << device;
    EXPECT_EQ(device.substr(device.size() - 6), "Close\n") << device;
}

TEST(GameStartup, RunsOnTheRealPluginHeadless) {
    GameFolder game;
    game.AddRealDriver();
    game.AddMenuFonts();
    ProgramResult r = game.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
}

// Without a display (as over a plain remote login) the game does not fall back to a headless
// driver and run invisibly: the start-up ends with the video message and exit code 1.
TEST(GameStartup, NoDisplayEndsWithTheVideoMessage) {
    struct Case {
        const char* what;
        const char* driver;
    } cases[] = {
        {"no driver asked for", "SDL_VIDEODRIVER="},
        {"x11 asked for", "SDL_VIDEODRIVER=x11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder game;
        game.AddRealDriver();
        game.AddMenuFonts();
        TempDir runtime;
        ProgramResult r =
            RunProgram(game.dir.File("game"), {}, game.dir.path().string(),
                       {c.driver, "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=" + runtime.path().string()});
        EXPECT_EQ(r.exitCode, 1) << r.err << r.out;
        EXPECT_NE(r.err.find("Error: Unable to open video device.\n"), std::string::npos) << r.err;
    }
}

}  // namespace

// A menu archive that is no file (a pipe nobody writes, a link to a device) ends the start
// as a missing one does: at once, with the reinstall message and exit code 1.
TEST(GameStartup, AMenuArchiveThatIsNoFileEndsTheStartAsAMissingOneDoes) {
    struct Case {
        const char* what;
        void (*make)(const std::string& file);
    } const cases[] = {
        {"missing", [](const std::string&) {}},
        {"a pipe", [](const std::string& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const std::string& file) { fs::create_symlink("/dev/zero", file); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder game;
        game.AddDriver("plugin_recording");
        fs::remove_all(game.dir.path() / "menu.dat");
        c.make(game.dir.File("menu.dat"));
        ProgramResult r = game.RunFor(std::chrono::seconds(60));
        EXPECT_EQ(r.exitCode, 1) << "-2: held until killed\n" << r.err;
        EXPECT_NE(r.err.find("Error: Unable to access game data,\nplease reinstall.\n"), std::string::npos) << r.err;
    }
}

// The saves at the end of a run, whatever stands under the names an earlier run used for its
// new files (a pipe, links out of the folder, an empty folder): the run ends, every file
// lands in the folder as a regular file, nothing outside it is written, and what stood there
// is left as it was.
TEST(GameStartup, TheSavesAtTheEndLandInTheFolderWhateverStandsUnderTheirNewNames) {
    GameFolder game;
    game.AddDriver("plugin_recording");
    game.AddMenuFonts();
    TempDir elsewhere;
    const std::string outside = elsewhere.File("player data");
    WriteWholeFile(outside, "what the link names");
    const struct {
        const char* file;
        void (*make)(const std::string& fresh, const std::string& outside);
    } stands[] = {
        {"player.rec",
         [](const std::string& fresh, const std::string&) { ASSERT_EQ(::mkfifo(fresh.c_str(), 0600), 0); }},
        {"weapon.rec",
         [](const std::string& fresh, const std::string& outside) { fs::create_symlink(outside, fresh); }},
        {"arena.rec", [](const std::string& fresh, const std::string& outside) { fs::create_symlink(outside, fresh); }},
        {"keyboard.rec", [](const std::string& fresh, const std::string&) { fs::create_symlink("/dev/zero", fresh); }},
        {"states.rec", [](const std::string& fresh, const std::string&) { fs::create_directory(fresh); }},
    };
    for (const auto& s : stands) s.make(game.dir.File(s.file) + ".new", outside);
    ProgramResult r = game.RunFor(std::chrono::seconds(120));
    EXPECT_EQ(r.exitCode, 0) << "-2: held until killed\n" << r.err;
    EXPECT_EQ(ReadWholeFile(outside), "what the link names") << "written outside the folder";
    for (const auto& s : stands) {
        SCOPED_TRACE(s.file);
        const fs::path file = game.dir.path() / s.file;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << "not saved as a file of the folder";
        EXPECT_GE(fs::file_size(file), 4u);
        EXPECT_TRUE(fs::exists(fs::symlink_status(file.string() + ".new"))) << "what stood there was removed";
        EXPECT_EQ(NewFilesBeside(file.string()), std::vector<std::string>{}) << "a save left its new file";
    }
}
