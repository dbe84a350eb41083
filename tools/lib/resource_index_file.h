// "resource.dat": the index of level and model folders, as tagged fixed records.
#pragma once
#include <string>
#include <vector>

namespace content {

struct ResourceLevel {
    std::string levelFolder;     // inside graphics.dat, ending with '/'
    std::string textureFolder;   // inside bitmaps.dat, ending with '/'
    std::string spare1, spare2;  // stored, never read by the game
};
struct ResourceModel {
    std::string folder;  // inside graphics.dat, ending with '/'
    std::string gender;  // "Male" or "Female"
};
struct ResourceIndexFile {
    std::vector<ResourceLevel> levels;
    std::vector<ResourceModel> models;

    static constexpr size_t TAG_SIZE = 12;
    static constexpr size_t FIELD_SIZE = 64;
    static constexpr size_t LEVEL_RECORD = 4 * FIELD_SIZE;  // 256
    static constexpr size_t MODEL_RECORD = 2 * FIELD_SIZE;  // 128

    // The game's resource index reads it back.
    std::string Encode() const;
};

}  // namespace content
