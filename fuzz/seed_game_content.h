// What the seed makers of the game's loaders share: the generated files read through the
// read stream from the runtime folder, written into the corpus whole and cut short.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/resource_index.h"
#include "support/codecs/codec_io.h"

namespace seed {

inline std::string ReadMember(const std::string& path) {
    FileBytes file;
    if (!file.Read(path.c_str(), SIZE_MAX)) return {};
    return std::string(reinterpret_cast<const char*>(file.data), file.size);
}

inline void Put(const std::filesystem::path& dir, const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The corpus folder made absolute before the working folder becomes the runtime folder.
inline std::filesystem::path EnterRunFolder(const char* corpus) {
    std::filesystem::path dir = std::filesystem::absolute(corpus);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(TAVRINEL_RUN_DIR);
    return dir;
}

// The level folders of the generated arenas, as "resource.dat" names them.
inline std::vector<std::string> LevelFolders() {
    ResourceIndex index;
    std::vector<std::string> folders;
    if (!index.Load("resource.dat")) return folders;
    for (int32_t i = 0; i < index.LevelCount(); ++i) {
        LevelEntry entry;
        if (index.GetLevel(entry, i)) folders.push_back(std::string("graphics.dat/") + entry.levelFolder);
    }
    return folders;
}

// Each file whole, its first half and all but its last byte.
inline void PutWithCuts(const std::filesystem::path& dir, const std::string& name, const std::string& bytes) {
    if (bytes.empty()) return;
    Put(dir, name, bytes);
    Put(dir, name + ".half", bytes.substr(0, bytes.size() / 2));
    Put(dir, name + ".short", bytes.substr(0, bytes.size() - 1));
}

// One file of every level folder ("level.ldf", "waypoint.dat"), whole and cut; the number of
// levels found.
inline int PutEveryLevelsFile(const std::filesystem::path& dir, const std::string& file) {
    int n = 0;
    for (const std::string& folder : LevelFolders())
        seed::PutWithCuts(dir, std::to_string(n++) + "_" + file, ReadMember(folder + file));
    return n;
}

}  // namespace seed
