#include "common/game_folder.h"

#include <cstring>

#include "game/menu_fonts.h"

namespace fs = std::filesystem;

GameFolder::GameFolder() { fs::copy_file(fs::path(TAVRINEL_RUN_DIR) / "game", dir.path() / "game"); }

void GameFolder::AddDriver(const char* plugin) {
    fs::copy_file(fs::path(TAVRINEL_TEST_PLUGIN_DIR) / (std::string(plugin) + ".so"), dir.path() / "direct3d.so");
}

void GameFolder::AddRealDriver() {
    fs::copy_file(fs::path(TAVRINEL_RUN_DIR) / "direct3d.so", dir.path() / "direct3d.so");
}

void GameFolder::AddMenuFonts() {
    WriteGlyphStrip(dir.path() / MENU_FONT1_FILE, std::strlen(MenuFont1Glyphs()));
    WriteGlyphStrip(dir.path() / MENU_FONT2_FILE, std::strlen(MenuFont2Glyphs()));
}

ProgramResult GameFolder::Run() {
    return RunProgram(dir.File("game"), {}, dir.path().string(), {"TAVRINEL_RECORDING_LOG=" + dir.File("device.log")});
}

void WriteGlyphStrip(const fs::path& file, size_t glyphs) {
    const int width = int(glyphs) * 8 + 2, height = 16;
    std::string tga(18, '\0');
    tga[2] = 2;  // true colour
    tga[12] = char(width & 0xFF);
    tga[13] = char(width >> 8);
    tga[14] = char(height);
    tga[16] = 32;
    tga[17] = 8;  // eight alpha bits
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool ink = x >= 2 && (x - 2) % 8 < 6;
            tga += ink ? std::string(4, '\xff') : std::string(4, '\0');
        }
    fs::create_directories(file.parent_path());
    WriteWholeFile(file.string(), tga);
}
