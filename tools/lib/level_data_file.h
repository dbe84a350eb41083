// "level.ldf": 232 bytes of spawn points and bases.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engine/vector.h"

namespace content {

struct LevelDataFile {
    std::array<Vector3, 8> teamSpawns;  // 0-3 blue team, 4-7 red team
    std::array<Vector3, 8> ffaSpawns;
    Vector3 blueBase;
    Vector3 redBase;
    std::array<int32_t, 4> levelWords = {-1, -1, -1, -1};  // kept for the layout, never read

    static constexpr size_t SIZE = 232;

    // The game's map reads it back.
    std::string Encode() const;
};

}  // namespace content
