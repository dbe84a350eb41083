// The five generated arenas load as a match loads them: the resource index names the level
// and texture folders, the map loads and prepares the level, the settings and the waypoints
// follow, and everything a match places stands on the floor by a downward trace.
#include <gtest/gtest.h>

#include <string>

#include "common/temp_dir.h"
#include "engine/mesh.h"
#include "engine/object_set.h"
#include "engine/scene_node.h"
#include "game/collision_trace.h"
#include "game/map.h"
#include "game/resource_index.h"
#include "game/waypoint_graph.h"

namespace {

// The floor under a point: a downward trace as the feelers make it, from a little above.
bool FloorBelow(Map& map, const Vector3& p, float lift, Vector3& floor) {
    Ray ray;
    ray.origin = {p.x, p.y + lift, p.z};
    ray.direction = {0, -1, 0};
    RayHit hit;
    if (!TraceWorld(hit, map.scene, ray, 26.249998f, TRACE_MOVEMENT, TRACE_SKIP_NOTHING)) return false;
    Vector3 normal = hit.polygon->normal;
    if (normal.Transformed(hit.object->world).Minus(Vector3().Transformed(hit.object->world)).y < 0.7f) return false;
    floor = ray.hit;
    return true;
}

class ArenaLoad : public ::testing::TestWithParam<int> {
protected:
    ArenaLoad() : here(TAVRINEL_RUN_DIR) {}
    ScopedWorkingDir here;
};

}  // namespace

TEST_P(ArenaLoad, LevelSettingsAndWaypointsStandOnTheFloor) {
    int level = GetParam();
    ResourceIndex resources;
    ASSERT_TRUE(resources.Load("resource.dat"));
    LevelEntry entry;
    ASSERT_TRUE(resources.GetLevel(entry, level));
    std::string folder = std::string("graphics.dat/") + entry.levelFolder;

    Map map;
    ASSERT_TRUE(map.Load((folder + "level.3ds").c_str(), "",
                         (std::string("bitmaps.dat/") + entry.textureFolder).c_str(), nullptr))
        << folder;
    ASSERT_TRUE(map.LoadSettings((folder + "level.ldf").c_str()));
    WaypointGraph& graph = waypoint_graph;
    graph.Reset();
    ASSERT_TRUE(LoadWaypoints(graph, (folder + "waypoint.dat").c_str()));
    LinkWaypointPaths(graph);
    map.scene->Update();

    EXPECT_GT(collidable_count, 0);
    Vector3 floor;
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(FloorBelow(map, map.teamSpawnPoints[i], 4, floor)) << folder << " team spawn " << i;
        EXPECT_NEAR(floor.y, map.teamSpawnPoints[i].y, 4) << folder << " team spawn " << i;
        EXPECT_TRUE(FloorBelow(map, map.ffaSpawnPoints[i], 4, floor)) << folder << " free-for-all spawn " << i;
    }
    EXPECT_TRUE(FloorBelow(map, map.blueBase, 4, floor)) << folder;
    EXPECT_TRUE(FloorBelow(map, map.redBase, 4, floor)) << folder;

    ASSERT_GE(graph.pathCount, 2) << folder;
    for (int32_t p = 0; p < graph.pathCount; ++p) {
        const WaypointPath& path = graph.paths[p];
        EXPECT_TRUE(path.linkCount[0] > 0 || path.linkCount[1] > 0) << folder << " path " << p;
        for (int32_t i = 0; i < path.count; ++i) {
            ASSERT_TRUE(FloorBelow(map, path.points[i], 0, floor)) << folder << " path " << p << " point " << i;
            EXPECT_NEAR(path.points[i].y - floor.y, 22.5f, 0.6f) << folder << " path " << p << " point " << i;
        }
    }
    // A bot placed at a spawn point finds a path and walks it.
    WaypointCursor cursor;
    PlaceBotOnPath(graph, cursor, map.ffaSpawnPoints[0]);
    for (int step = 0; step < 200; ++step) StepWaypoint(graph, cursor, nullptr);
    Vector3 target;
    EXPECT_TRUE(WaypointTarget(graph, cursor, target));
    graph.Reset();
}

INSTANTIATE_TEST_SUITE_P(Arenas, ArenaLoad, ::testing::Range(0, 5));
