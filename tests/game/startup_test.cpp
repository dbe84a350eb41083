// The game program itself, started in a folder of its own with or without a plug-in.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/run_program.h"
#include "common/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct GameFolder {
    GameFolder() {
        fs::copy_file(fs::path(TAVRINEL_RUN_DIR) / "game", dir.path() / "game");
    }
    void AddDriver(const char* plugin) {
        fs::copy_file(fs::path(TAVRINEL_TEST_PLUGIN_DIR) / (std::string(plugin) + ".so"), dir.path() / "direct3d.so");
    }
    ProgramResult Run() {
        return RunProgram(dir.File("game"), {}, dir.path().string(),
                          {"TAVRINEL_RECORDING_LOG=" + dir.File("device.log")});
    }
    TempDir dir;
};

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

TEST(GameStartup, OpensAndClosesTheDeviceAndLeavesAnEmptyLog) {
    GameFolder game;
    game.AddDriver("plugin_recording");
    WriteWholeFile(game.dir.File("dabber.log"), "left over\n");
    ProgramResult r = game.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string device = ReadWholeFile(game.dir.File("device.log"));
    EXPECT_EQ(device.substr(0, 13), "Open 640 480\n") << device;
    EXPECT_EQ(device.substr(device.size() - 6), "Close\n") << device;
    EXPECT_TRUE(fs::exists(game.dir.path() / "dabber.log"));
    EXPECT_EQ(fs::file_size(game.dir.path() / "dabber.log"), 0u);
}

}  // namespace
