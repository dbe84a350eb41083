// The game program itself, started in a folder of its own with or without a plug-in.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "common/run_program.h"
#include "common/temp_dir.h"
#include "game/menu_fonts.h"

namespace {

namespace fs = std::filesystem;

// Runs the built game as a separate process in a temporary folder and judges it by its exit code,
// its output and the files it leaves. The constructor copies the program in, AddDriver puts a
// plug-in beside it, and Run starts it with that folder as its working folder. Whatever the game
// should find must therefore be in place before Run. The tests go from no plug-in at all to a
// complete start and shutdown.
struct GameFolder {
    GameFolder() {
        fs::copy_file(fs::path(TAVRINEL_RUN_DIR) / "game", dir.path() / "game");
    }
    void AddDriver(const char* plugin) {
        // Each plug-in gets the same target name, and copy_file throws if the target exists, so a
        // folder takes one driver.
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
    // Without the other message, the failure is known to come from the step after the plug-in was
    // opened.
    EXPECT_EQ(r.err.find("video device"), std::string::npos);
}

// An uncompressed 32-bit Targa of `glyphs` opaque boxes, six columns wide and separated by
// two clear columns, as a font picture.
void WriteGlyphStrip(const fs::path& file, size_t glyphs) {
    // Each glyph takes 6 inked and 2 clear columns, after 2 clear ones at the left. Three glyphs
    // give 26 columns, with ink in 2-7, 10-15 and 18-23.
    const int width = int(glyphs) * 8 + 2, height = 16;
    std::string tga(18, '\0');
    tga[2] = 2;  // true colour
    tga[12] = char(width & 0xFF);
    // The width is stored low byte first and outgrows one byte at 32 glyphs: 258 is written as 2,
    // then 1.
    tga[13] = char(width >> 8);
    tga[14] = char(height);
    tga[16] = 32;
    tga[17] = 8;  // eight alpha bits
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The test for x >= 2 is needed because (x - 2) % 8 is negative in the first two
            // columns and would count as ink.
            bool ink = x >= 2 && (x - 2) % 8 < 6;
            tga += ink ? std::string("\xff\xff\xff\xff", 4) : std::string(4, '\0');
        }
    fs::create_directories(file.parent_path());
    WriteWholeFile(file.string(), tga);
}

TEST(GameStartup, MissingMenuFontEndsWithExitCodeOne) {
    GameFolder game;
    game.AddDriver("plugin_recording");
    ProgramResult r = game.Run();
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.out.find("[FONT: Init failed]\n"), std::string::npos) << r.out;
    // The device log begins with the open call, so the device was already up when the fonts
    // failed.
    EXPECT_EQ(ReadWholeFile(game.dir.File("device.log")).substr(0, 13), "Open 640 480\n");
    EXPECT_TRUE(fs::exists(game.dir.path() / "player.rec")) << "the exit-time handlers still ran";
}

TEST(GameStartup, OpensTheDeviceUploadsTheFontsAndLeavesAnEmptyLog) {
    GameFolder game;
    game.AddDriver("plugin_recording");
    // As plain files: without archives the read stream falls back to the same paths.
    WriteGlyphStrip(game.dir.path() / MENU_FONT1_FILE, std::strlen(MenuFont1Glyphs()));
    WriteGlyphStrip(game.dir.path() / MENU_FONT2_FILE, std::strlen(MenuFont2Glyphs()));
    // Old text is put in first, so a size of 0 at the end proves that the game emptied the file.
    WriteWholeFile(game.dir.File("dabber.log"), "left over\n");
    ProgramResult r = game.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
    std::string device = ReadWholeFile(game.dir.File("device.log"));
    EXPECT_EQ(device.substr(0, 13), "Open 640 480\n") << device;
    EXPECT_NE(device.find("CreateTexture\nLoadTexture\n"), std::string::npos) << device;
    EXPECT_EQ(device.substr(device.size() - 6), "Close\n") << device;
    EXPECT_TRUE(fs::exists(game.dir.path() / "dabber.log"));
    EXPECT_EQ(fs::file_size(game.dir.path() / "dabber.log"), 0u);
}

}  // namespace
