// What the seed makers of the game's loaders share: the generated files read through the
// read stream from the runtime folder, written into the corpus whole and cut short.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/resource_index.h"
#include "support/lstream.h"

namespace seed {

inline std::string ReadMember(const std::string& path) {
    lstream in(path.c_str());
    if (!in.IsGood()) return {};
    in.Seek(0, LSTREAM_SEEK_END);
    uint32_t size = in.Tell();
    in.Seek(0, LSTREAM_SEEK_SET);
    std::string bytes(size, '\0');
    in.Read(bytes.data(), size);
    in.Close();
    return bytes;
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

}  // namespace seed
