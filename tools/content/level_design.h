// The working state of one arena while it is designed: its model (meshes, materials, lights),
// the footprints of what blocks walking, and the bots' graph; at the end the level data and
// waypoint files are made from it with the floor found by ray casts on the finished geometry.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/content/mesh_builder.h"
#include "tools/lib/content_model.h"
#include "tools/lib/level_data_file.h"
#include "tools/lib/triangle_soup.h"
#include "tools/lib/waypoint_file.h"

namespace content {

struct Obstacle {
    float cx = 0, cz = 0;
    float halfX = 0, halfZ = 0;  // a round obstacle uses halfX as its radius
    float angle = 0;             // turn about the vertical axis
    bool round = false;
    float bottom = -1e9f, top = 1e9f;  // heights it spans
};

constexpr float PLAYER_HEIGHT = 45.0f;
constexpr float ROOT_HEIGHT = 22.5f;  // the root's height above the floor the feelers keep

class LevelDesign {
public:
    LevelDesign(float halfSize, std::function<float(float, float)> ground);

    ContentModel model;
    std::vector<Obstacle> obstacles;
    std::function<float(float, float)> ground;
    float halfSize;  // the playable square is -halfSize..halfSize on x and z
    Vector3 blueBase, redBase;
    // A team's spawn points lie at least `spawnOffFlag` from its flag, within `spawnNear` of
    // it where the graph allows, on the side away from the way carriers walk home.
    float spawnOffFlag = 300.0f, spawnNear = 800.0f;
    // When eight places (x, z) are given, the free-for-all spawn points stand on the floor
    // there, in that order, instead of being spread by farthest-point choice.
    std::vector<std::pair<float, float>> ffaSpawnPlaces;

    int Material(const std::string& texture, bool twoSided = false);
    ModelMesh& NewMesh(const std::string& name);
    void Light(const Vector3& position, const Vector3& colour, float range);

    void Block(const Obstacle& o) { obstacles.push_back(o); }
    void BlockBox(float x0, float z0, float x1, float z1, float bottom = -1e9f, float top = 1e9f);
    void BlockCircle(float x, float z, float radius, float bottom = -1e9f, float top = 1e9f);

    // Whether a walker at ground level keeps `margin` from every obstacle at (x, z).
    bool Clear(float x, float z, float margin) const;
    bool SegmentClear(float x0, float z0, float x1, float z1, float margin) const;

    // The bots' graph: nodes on the floor (x, z, and the height they stand at), edges between
    // them. Grid nodes are placed on clear ground and joined to their clear neighbours.
    int Node(float x, float z, float floorY);
    void Edge(int a, int b) { edges.emplace_back(a, b); }
    void PlanGrid(float spacing, float margin);
    int NearestNode(float x, float z) const;
    const std::vector<Vector3>& Nodes() const { return nodes; }

    // Finishing: the floor under each node, spawn points and bases, the waypoint paths.
    // Throws when a check fails (no floor, too many paths, a graph in pieces).
    void Finish(LevelDataFile& data, WaypointFile& waypoints);

private:
    std::vector<Vector3> nodes;  // y: the floor height expected there
    std::vector<std::pair<int, int>> edges;
};

}  // namespace content
