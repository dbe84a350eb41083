// "waypoint.dat": the bots' paths, polylines of at most 64 points, at most 128 paths.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/vector.h"

namespace content {

struct WaypointPathData {
    std::vector<Vector3> points;
    std::array<uint8_t, 2> flags = {0, 0};
};

struct WaypointFile {
    std::vector<WaypointPathData> paths;

    static constexpr int MAX_PATHS = 128;
    static constexpr int MAX_POINTS = 64;

    // The game's waypoint graph reads and links it.
    std::string Encode() const;
};

}  // namespace content
