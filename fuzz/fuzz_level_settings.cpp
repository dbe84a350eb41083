// "level.ldf" over arbitrary bytes.
#include <cstdint>

#include "game/map.h"

// Parses the input as level settings into a fresh map, then reads both bases' x; the result is 0
// either way.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Map map;
    map.LoadSettingsFromMemory(data, size);
    return map.blueBase.x == map.redBase.x ? 0 : 0;
}
