// The game program copied into a folder of its own, with whatever a test puts beside it.
#pragma once
#include <chrono>
#include <filesystem>
#include <string>

#include "common/run_program.h"
#include "common/temp_dir.h"

class GameFolder {
public:
    GameFolder();
    // Writes the splash picture and its mask (the constructor already does).
    void AddSplash();
    // Copies a test plug-in in as "direct3d.so".
    void AddDriver(const char* plugin);
    // Copies the real render-driver plug-in in beside the game.
    void AddRealDriver();
    // Writes both menu font pictures and the 32 mouse-pointer frames, what start-up loads
    // before the screens, and the icons' environment picture, which the first screen needs
    // before it finds its backgrounds missing and ends the program, as plain files at their
    // archive paths (without archives the read stream falls back to the same paths).
    void AddMenuFonts();
    // Runs the game there; the recording plug-in writes its log to device.log.
    ProgramResult Run();
    // Run, killed once it has run for `limit` (exit code -2 then).
    ProgramResult RunFor(std::chrono::milliseconds limit);
    std::string Read(const char* name) const { return ReadWholeFile(dir.File(name)); }
    std::string DeviceLog() const { return Read("device.log"); }

    TempDir dir;
};

// An uncompressed 32-bit Targa of `glyphs` opaque boxes, six columns wide and separated by
// two clear columns: a font picture that splits into exactly that many glyphs.
void WriteGlyphStrip(const std::filesystem::path& file, size_t glyphs);
