/*
 * Builds a folder the game can start in and runs the program there. The constructor copies the
 * executable and writes the splash pictures; a test then adds a driver and menu files before
 * calling Run or RunFor. Pictures are generated in memory and encoded on the spot, so no art files
 * are needed.
 */
#include "common/game_folder.h"

#include <cstring>

#include "game/application.h"
#include "menulib/menu_fonts.h"
#include "menulib/mouse_pointer.h"
#include "tools/lib/picture_codecs.h"

namespace fs = std::filesystem;

GameFolder::GameFolder() {
    fs::copy_file(fs::path(TAVRINEL_RUN_DIR) / "game", dir.path() / "game");
    AddSplash();
}

void GameFolder::AddSplash() {
    // A small picture with a soft square mask, at the paths start-up reads.
    content::Picture picture(40, 30, {200, 120, 40, 255});
    content::Picture mask(40, 30, {0, 0, 0, 255});
    for (int y = 5; y < 25; ++y)
        for (int x = 5; x < 35; ++x) mask.At(x, y) = {255, 255, 255, 255};
    fs::create_directories(dir.path() / "menu.dat");
    WriteWholeFile(dir.File(SPLASH_PICTURE_FILE), content::EncodeJpeg(picture));
    WriteWholeFile(dir.File(SPLASH_MASK_FILE), content::EncodeJpeg(mask));
}

void GameFolder::AddDriver(const char* plugin) {
    // Both driver methods write the same direct3d.so, and copy_file throws when the target exists,
    // so a folder takes one driver, once.
    fs::copy_file(fs::path(TAVRINEL_TEST_PLUGIN_DIR) / (std::string(plugin) + ".so"), dir.path() / "direct3d.so");
}

void GameFolder::AddRealDriver() {
    fs::copy_file(fs::path(TAVRINEL_RUN_DIR) / "direct3d.so", dir.path() / "direct3d.so");
}

void GameFolder::AddMenuFonts() {
    // One box for each character of the font's glyph string, so the strip splits into as many
    // glyphs as the font expects.
    WriteGlyphStrip(dir.path() / MENU_FONT1_FILE, std::strlen(MenuFont1Glyphs()));
    WriteGlyphStrip(dir.path() / MENU_FONT2_FILE, std::strlen(MenuFont2Glyphs()));
    content::Picture frame(32, 32, {255, 255, 255, 255});
    // Only the first frame's folder is created here, so the other frames rely on it or on folders
    // already present.
    fs::create_directories((dir.path() / pointer_frame_names[0]).parent_path());
    for (const char* name : pointer_frame_names) WriteWholeFile(dir.File(name), content::EncodeTga(frame));
    content::Picture environment(16, 16, {180, 180, 200, 255});
    fs::create_directories(dir.path() / "menu.dat/3dicons");
    WriteWholeFile(dir.File("menu.dat/3dicons/env.jpg"), content::EncodeJpeg(environment));
}

ProgramResult GameFolder::Run() {
    return RunProgram(dir.File("game"), {}, dir.path().string(), {"TAVRINEL_RECORDING_LOG=" + dir.File("device.log")});
}

ProgramResult GameFolder::RunFor(std::chrono::milliseconds limit) {
    return RunProgramFor(limit, dir.File("game"), {}, dir.path().string(),
                         {"TAVRINEL_RECORDING_LOG=" + dir.File("device.log")});
}

void WriteGlyphStrip(const fs::path& file, size_t glyphs) {
    // Three glyphs give 26 columns: 0 and 1 clear, 2 to 7 opaque, 8 and 9 clear, 10 to 15 opaque,
    // and so on.
    content::Picture strip(int(glyphs) * 8 + 2, 16, {0, 0, 0, 0});
    for (int y = 0; y < strip.Height(); ++y)
        for (int x = 2; x < strip.Width(); ++x)
            if ((x - 2) % 8 < 6) strip.At(x, y) = {255, 255, 255, 255};
    fs::create_directories(file.parent_path());
    WriteWholeFile(file.string(), content::EncodeTga(strip));
}
