// The five generated arenas load as a match loads them: the resource index names the level
// and texture folders, the map loads and prepares the level, the settings and the waypoints
// follow, and everything a match places stands on the floor by a downward trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "common/temp_dir.h"
#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "engine/object_set.h"
#include "engine/scene_node.h"
#include "game/collision_trace.h"
#include "game/map.h"
#include "game/resource_index.h"
#include "game/waypoint_graph.h"
#include "plain_trace.h"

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
    // The parameter's level with its settings, as the match loads it.
    void LoadArena(Map& map) {
        ResourceIndex resources;
        ASSERT_TRUE(resources.Load("resource.dat"));
        LevelEntry entry;
        ASSERT_TRUE(resources.GetLevel(entry, GetParam()));
        folder = std::string("graphics.dat/") + entry.levelFolder;
        ASSERT_TRUE(map.Load((folder + "level.3ds").c_str(), "",
                             (std::string("bitmaps.dat/") + entry.textureFolder).c_str(), nullptr))
            << folder;
        ASSERT_TRUE(map.LoadSettings((folder + "level.ldf").c_str()));
    }
    ScopedWorkingDir here;
    std::string folder;
};

}  // namespace

TEST_P(ArenaLoad, LevelSettingsAndWaypointsStandOnTheFloor) {
    Map map;
    ASSERT_NO_FATAL_FAILURE(LoadArena(map));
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

// Feelers, pellets and sight lines from every waypoint in many directions, every mode and
// range, skipping nothing extra or a level node's own name: the same hits as the plain trace.
TEST_P(ArenaLoad, TracesGiveThePlainTracesHits) {
    Map map;
    ASSERT_NO_FATAL_FAILURE(LoadArena(map));
    WaypointGraph& graph = waypoint_graph;
    graph.Reset();
    ASSERT_TRUE(LoadWaypoints(graph, (folder + "waypoint.dat").c_str()));
    map.scene->Update();
    ASSERT_GT(collidable_count, 0);

    std::vector<Vector3> origins;
    for (int32_t p = 0; p < graph.pathCount; ++p)
        for (int32_t i = 0; i < graph.paths[p].count; ++i) origins.push_back(graph.paths[p].points[i]);
    for (const Vector3& v : map.ffaSpawnPoints) origins.push_back(v);
    // Every fifth level node takes one of the names the modes skip (the levels have none of
    // their own; players, flags and helpers carry them in a match).
    const char* fixedNames[] = {"PlayerMesh",  "BotPlayer", "redflag", "blueflag", "water",
                                "RailBounce3", "Light",     "Light01", "Light02"};
    for (int32_t i = 0; i < collidable_count; i += 5) collidable_nodes[i]->name.Assign(fixedNames[(i / 5) % 9]);
    const char* levelName = collidable_nodes[collidable_count / 2 + 1]->name.Get();
    const char* skipNames[] = {TRACE_SKIP_NOTHING, levelName};
    // Feeler, step, pellet and sight ranges, none, and one that reaches everything.
    const float ranges[] = {26.249998f, 150, 700, -5, 100000};
    uint32_t seed = 12345u + static_cast<uint32_t>(GetParam());
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f * 2 - 1;
    };
    // Points strewn over the level's nodes and some way past them, where the columns of the
    // index that finds nodes by position end.
    Vector3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    for (int32_t i = 0; i < collidable_count; ++i) {
        Vector3 c = collidable_nodes[i]->WorldPosition();
        low = {std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z)};
        high = {std::max(high.x, c.x), std::max(high.y, c.y), std::max(high.z, c.z)};
    }
    for (int i = 0; i < 60; ++i) {
        auto across = [&](float a, float b) { return (a + b) / 2 + next() * (b - a) * 0.65f; };
        origins.push_back({across(low.x, high.x), across(low.y, high.y), across(low.z, high.z)});
    }
    int hits = 0, traces = 0;
    for (size_t o = 0; o < origins.size(); o += 2) {
        const Vector3& origin = origins[o];
        for (int d = 0; d < 3; ++d) {
            Vector3 direction{next(), next() * 0.5f, next()};
            if (d == 0) direction = {0, -1, 0};
            direction.Normalize();
            for (int32_t mode = TRACE_ALL; mode <= TRACE_PELLET; ++mode)
                for (const char* skip : skipNames)
                    for (float range : ranges) {
                        Ray fast, plain;
                        fast.origin = plain.origin = origin;
                        fast.direction = plain.direction = direction;
                        RayHit fastHit, plainHit;
                        // Every second one as the match makes them, inside a frame.
                        std::optional<CollisionFrame> frame;
                        if (traces % 2) frame.emplace();
                        bool a = TraceWorld(fastHit, map.scene, fast, range, mode, skip);
                        frame.reset();
                        bool b = PlainTraceWorld(plainHit, plain, range, mode, skip);
                        ++traces;
                        ASSERT_EQ(a, b) << folder << " trace " << traces;
                        if (!a) continue;
                        ++hits;
                        ASSERT_EQ(fastHit.object, plainHit.object) << folder << " trace " << traces;
                        ASSERT_EQ(fastHit.polygon, plainHit.polygon) << folder << " trace " << traces;
                        ASSERT_EQ(std::memcmp(&fast.hit, &plain.hit, sizeof(Vector3)), 0) << folder;
                    }
        }
    }
    // The rays met the level (the comparison is not over empty traces).
    EXPECT_GT(hits, traces / 4) << folder;
    graph.Reset();
}

INSTANTIATE_TEST_SUITE_P(Arenas, ArenaLoad, ::testing::Range(0, 5));
