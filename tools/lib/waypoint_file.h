// "waypoint.dat": the bots' paths, polylines of at most 64 points, at most 128 paths.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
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
    static constexpr float LINK_DISTANCE = 180.0f;

    std::string Encode() const;
    // False for a wrong magic, a count outside the record's capacity or a short file.
    static bool Decode(std::string_view data, WaypointFile& out);
};

// The graph's distance: the height difference counts to the fourth power.
float WaypointDistance(const Vector3& a, const Vector3& b);

// Links made the game's way: every path end to every end of another path within the link
// distance. links[path][end] lists (path, end) pairs.
struct WaypointLink {
    int path;
    int end;
};
std::vector<std::array<std::vector<WaypointLink>, 2>> LinkWaypoints(const WaypointFile& file);

}  // namespace content
