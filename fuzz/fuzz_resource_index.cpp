// "resource.dat" over arbitrary bytes: loaded, then every entry the game asks for joined into
// the paths the match builds.
#include <cstdint>
#include <string>

#include "game/resource_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResourceIndex index;
    index.LoadFromMemory(data, size);
    size_t total = 0;
    for (int32_t i = -1; i < 6; ++i) {
        LevelEntry level;
        index.GetLevel(level, i);
        total += (std::string("graphics.dat/") + level.levelFolder + "level.3ds").size();
        total += (std::string("bitmaps.dat/") + level.textureFolder).size();
        ModelEntry model;
        index.GetModel(model, i);
        total += (std::string("graphics.dat/") + model.folder + "model.pvf").size() + std::string(model.gender).size();
    }
    return total == 0;
}
