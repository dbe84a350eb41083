// The bots' paths: polylines of up to 64 points per level from "waypoint.dat", whose ends
// are linked to every other path end within 180 units, and the cursor a bot walks them with.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/vector.h"

constexpr int32_t WAYPOINT_MAX_PATHS = 128;
constexpr int32_t WAYPOINT_MAX_POINTS = 64;
constexpr int32_t WAYPOINT_MAX_LINKS = 64;
// The longest waypoint file the loader reads: the magic, the path count, then for each of
// the most paths its point count, its most points and its two flags. Bytes past it are
// never looked at.
constexpr size_t WAYPOINT_FILE_MAX_BYTES = 7 + 4 + size_t(WAYPOINT_MAX_PATHS) * (4 + 12 * WAYPOINT_MAX_POINTS + 2);
constexpr float WAYPOINT_LINK_DISTANCE = 180.0f;

struct WaypointPath {
    int32_t count = 0;
    Vector3 points[WAYPOINT_MAX_POINTS];
    uint8_t flags[2] = {0, 0};  // read from the file, not used
    // Per end (0 = first point, 1 = last point): the linked path, -1 unused, and the end of
    // that path that lies near.
    int32_t linkPath[2][WAYPOINT_MAX_LINKS];
    int32_t linkEnd[2][WAYPOINT_MAX_LINKS];
    int32_t linkCount[2] = {0, 0};

    int32_t LastIndex() const { return count - 1; }
    const Vector3& End(int32_t end) const { return points[end ? LastIndex() : 0]; }
};

struct WaypointGraph {
    WaypointGraph() { Reset(); }
    void Reset();

    int32_t pathCount = 0;
    WaypointPath paths[WAYPOINT_MAX_PATHS];
};

// Where a bot stands on the graph (kept in the player). A direction other than 0 (toward the
// first point) or 1 (toward the last) makes the next step choose a path.
struct WaypointCursor {
    int32_t path = 0;
    int32_t pathPoint = -1;
    int32_t pathDirection = -1;
    uint8_t firstPathChosen = 0;
};

extern WaypointGraph waypoint_graph;

// sqrt(x^2 + y^4 + z^2): the height difference counts to the fourth power.
float WaypointDistance(const Vector3& v);

// False, with the graph left empty, when the file does not open, its magic is not "WPFV10",
// or it is not a well-formed file: a point count outside 0-64, more than 128 paths, or a file
// that ends inside a path. A path of no points is passed over. A path count below 1 is an
// empty graph and true.
bool LoadWaypoints(WaypointGraph& graph, const char* fileName);
bool LoadWaypointsFromMemory(WaypointGraph& graph, const uint8_t* data, size_t size);
void LinkWaypointPaths(WaypointGraph& graph);

// `goal` is the bot's goal from the game-type rules, null while it has none. On a graph
// without paths the cursor is left alone.
void StepWaypoint(const WaypointGraph& graph, WaypointCursor& cursor, const Vector3* goal);
void ChooseNextPath(const WaypointGraph& graph, WaypointCursor& cursor, const Vector3* goal);
// Puts the cursor on the path end nearest to `position`. On a graph without paths the cursor
// stays where it was (a bot there has nowhere to walk).
void PlaceBotOnPath(const WaypointGraph& graph, WaypointCursor& cursor, const Vector3& position);
// The point the cursor aims at; false when the cursor is not on a point of the graph.
bool WaypointTarget(const WaypointGraph& graph, const WaypointCursor& cursor, Vector3& out);
