// The content check of the arenas: each level loads, fits what level preparation can take,
// stands its spawn points and bases on its floor, and gives the bots a linked graph they can
// walk without meeting a wall.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "content_check.h"
#include "engine/mesh.h"
#include "engine/mesh_division.h"
#include "engine/object_set.h"
#include "engine/scene_node.h"
#include "game/map.h"
#include "game/waypoint_graph.h"
#include "tools/lib/content_manifest.h"
#include "tools/lib/level_budget.h"
#include "tools/lib/triangle_soup.h"

using namespace content;
using namespace content_check;

namespace {

class ContentArenas : public ::testing::TestWithParam<int> {
protected:
    ContentArenas() : here(RunFolder()) {}

    // The arena's waypoints, loaded and linked as the match set-up does, and its level settings.
    void LoadGraphAndSettings(int arena) {
        ASSERT_TRUE(LoadWaypoints(graph, content::WaypointPath(arena).c_str()));
        LinkWaypointPaths(graph);
        ASSERT_TRUE(data.LoadSettings(LevelDataPath(arena).c_str()));
    }

    ScopedWorkingDir here;
    WaypointGraph graph;
    Map data;
};

// Whether a point lies within a base's reach, over the ground.
bool Near(const Vector3& point, const Vector3& base) { return std::hypot(point.x - base.x, point.z - base.z) < 35; }

// Every polygon of the loaded level, in world space (the level's objects stand at the origin
// with no turn until division re-centres them).
TriangleSoup SoupOf(ObjectSet3DS& set) {
    set.GetScene()->Update();
    TriangleSoup soup;
    for (int i = 0; i < set.GetMeshObjectCount(); ++i) {
        const MeshObject* object = set.GetMeshObject(i);
        const Mesh* mesh = object->mesh;
        for (int p = 0; p < mesh->polygonCount; ++p) {
            const Polygon& poly = mesh->polygons[p];
            for (int k = 1; k + 1 < poly.cornerCount; ++k)
                soup.Add(poly.corners[0]->position.Transformed(object->world),
                         poly.corners[k]->position.Transformed(object->world),
                         poly.corners[k + 1]->position.Transformed(object->world));
        }
    }
    soup.Finish();
    return soup;
}

// What the collision list would gather: cameras, meshes and kind 7, walking the scene.
int CollisionNodes(const SceneNode* node) {
    int count = 0;
    for (; node; node = node->nextSibling) {
        if (node->kind == NODE_CAMERA || node->kind == NODE_MESH || node->kind == NODE_KIND7) ++count;
        if (!(node->flags & 2)) count += CollisionNodes(node->firstChild);
    }
    return count;
}

bool OnFloor(const TriangleSoup& soup, const Vector3& p) {
    SoupHit hit;
    return soup.Cast({p.x, p.y + 4, p.z}, {0, -1, 0}, 8, hit) && hit.normal.y > 0.7f;
}

}  // namespace

TEST_P(ContentArenas, LevelFitsLevelPreparation) {
    int arena = GetParam();
    ObjectSet3DS set(LevelModelPath(arena).c_str(), LevelTextureFolder(arena).c_str());
    ASSERT_EQ(set.loadError, 0u);
    int vertices = 0;
    for (int i = 0; i < set.GetMeshObjectCount(); ++i) {
        set.GetMeshObject(i)->mesh->Weld(0.0001f);
        vertices += set.GetMeshObject(i)->mesh->vertexCount;
    }
    // One shadow ray per vertex, well within the bake's budget of 200000.
    EXPECT_LT(vertices, 40000) << Arenas()[arena].name;
    RecordProperty("vertices", vertices);
    EXPECT_GE(set.GetLightCount(), 1) << Arenas()[arena].name;
    DivideObjectSetMeshes(&set, 32);
    int nodes = CollisionNodes(set.GetScene()->firstChild);
    EXPECT_LE(nodes, 1016) << Arenas()[arena].name << ": the collision list would leave parts out";
    EXPECT_GT(nodes, set.GetMeshObjectCount() / 2);
    RecordProperty("collision_nodes", nodes);
    // The pieces division made belong to no list of the set; they go first.
    std::set<const SceneNode*> listed;
    for (int i = 0; i < set.GetMeshObjectCount(); ++i) listed.insert(set.GetMeshObject(i));
    std::vector<SceneNode*> pieces;
    for (SceneNode* n = set.GetScene()->firstChild; n; n = n->nextSibling)
        if (n->kind == NODE_MESH && !listed.count(n)) pieces.push_back(n);
    for (SceneNode* piece : pieces) delete piece;
    set.DeleteContents();
}

TEST_P(ContentArenas, SpawnPointsAndBasesStandOnTheFloor) {
    int arena = GetParam();
    std::optional<std::string> bytes = ReadThroughStream(LevelDataPath(arena));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), LEVEL_SETTINGS_SIZE);
    // Through the map's own loader; the level itself is read below without preparation.
    ASSERT_TRUE(data.LoadSettings(LevelDataPath(arena).c_str()));
    ObjectSet3DS set(LevelModelPath(arena).c_str(), LevelTextureFolder(arena).c_str());
    ASSERT_EQ(set.loadError, 0u);
    TriangleSoup soup = SoupOf(set);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(OnFloor(soup, data.teamSpawnPoints[i])) << Arenas()[arena].name << " team spawn " << i;
        EXPECT_TRUE(OnFloor(soup, data.ffaSpawnPoints[i])) << Arenas()[arena].name << " free-for-all spawn " << i;
    }
    EXPECT_TRUE(OnFloor(soup, data.blueBase)) << Arenas()[arena].name;
    EXPECT_TRUE(OnFloor(soup, data.redBase)) << Arenas()[arena].name;
    // Each team starts near its own base, and the bases lie apart.
    for (int i = 0; i < 4; ++i) {
        auto d = [](const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); };
        EXPECT_LT(d(data.teamSpawnPoints[i], data.blueBase), d(data.teamSpawnPoints[i], data.redBase))
            << "blue spawn " << i;
        EXPECT_LT(d(data.teamSpawnPoints[4 + i], data.redBase), d(data.teamSpawnPoints[4 + i], data.blueBase))
            << "red spawn " << i;
    }
    EXPECT_GT(std::hypot(data.blueBase.x - data.redBase.x, data.blueBase.z - data.redBase.z), 1000.0f);
    set.DeleteContents();
}

TEST_P(ContentArenas, WaypointsLinkIntoOneGraphBotsCanWalk) {
    int arena = GetParam();
    // Through the game's own loader and linking, as the match set-up reads them.
    ASSERT_TRUE(LoadWaypoints(graph, content::WaypointPath(arena).c_str()));
    ASSERT_GE(graph.pathCount, 2);
    LinkWaypointPaths(graph);
    // Every path end links to another path, and every path can be reached from the first.
    for (int32_t p = 0; p < graph.pathCount; ++p) {
        ASSERT_GT(graph.paths[p].count, 0);
        EXPECT_TRUE(graph.paths[p].linkCount[0] > 0 || graph.paths[p].linkCount[1] > 0)
            << "path " << p << " is linked to nothing";
    }
    std::set<int> reached = {0};
    std::vector<int> stack = {0};
    while (!stack.empty()) {
        int p = stack.back();
        stack.pop_back();
        for (int end = 0; end < 2; ++end)
            for (int32_t k = 0; k < graph.paths[p].linkCount[end]; ++k)
                if (reached.insert(graph.paths[p].linkPath[end][k]).second)
                    stack.push_back(graph.paths[p].linkPath[end][k]);
    }
    EXPECT_EQ(int32_t(reached.size()), graph.pathCount) << Arenas()[arena].name << ": the graph is in pieces";

    ObjectSet3DS set(LevelModelPath(arena).c_str(), LevelTextureFolder(arena).c_str());
    ASSERT_EQ(set.loadError, 0u);
    TriangleSoup soup = SoupOf(set);
    for (int32_t p = 0; p < graph.pathCount; ++p) {
        const ::WaypointPath& path = graph.paths[p];
        const Vector3* points = path.points;
        for (int32_t i = 0; i < path.count; ++i) {
            // Each point stands at a walker's root height above the floor.
            SoupHit floor;
            ASSERT_TRUE(soup.Cast(points[i], {0, -1, 0}, 40, floor)) << "path " << p << " point " << i;
            EXPECT_NEAR(points[i].y - floor.point.y, 22.5f, 0.6f) << "path " << p << " point " << i;
            if (i + 1 == path.count) continue;
            // The walk to the next point meets no wall (surfaces a walker stands on do not count).
            Vector3 a = points[i], b = points[i + 1];
            Vector3 d{b.x - a.x, b.y - a.y, b.z - a.z};
            float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            ASSERT_GT(length, 0.0f);
            Vector3 dir{d.x / length, d.y / length, d.z / length};
            SoupHit hit;
            Vector3 from = a;
            float left = length;
            while (left > 0 && soup.Cast(from, dir, left, hit)) {
                EXPECT_GT(hit.normal.y, 0.5f)
                    << Arenas()[arena].name << " path " << p << " from point " << i << " runs into a wall at ("
                    << hit.point.x << ", " << hit.point.y << ", " << hit.point.z << ")";
                if (hit.normal.y <= 0.5f) break;
                from = {hit.point.x + dir.x * 0.1f, hit.point.y + dir.y * 0.1f, hit.point.z + dir.z * 0.1f};
                left -= hit.distance + 0.1f;
            }
        }
    }
    set.DeleteContents();
}

// The bots' own path choice replayed on the graph: an attacker leaves its base by the first
// way between the bases, and once it holds the flag at the other base it walks straight home
// by the other way, not about the enemy base's rounds nor back along the attackers' way.
// (Ghettoville's streets give its grid one way only.)
TEST_P(ContentArenas, AttackersGoOutByOneWayAndCarriersComeHomeByTheOther) {
    int arena = GetParam();
    ASSERT_NO_FATAL_FAILURE(LoadGraphAndSettings(arena));
    int32_t ways = 0;
    for (int32_t p = 0; p < graph.pathCount; ++p) {
        const Vector3 &a = graph.paths[p].End(0), &b = graph.paths[p].End(1);
        ways += (Near(a, data.blueBase) && Near(b, data.redBase)) || (Near(a, data.redBase) && Near(b, data.blueBase));
    }
    const bool oneWay = std::string(Arenas()[arena].id) == "ghetto";
    EXPECT_GE(ways, oneWay ? 1 : 2) << Arenas()[arena].name;
    for (int team = 0; team < 2; ++team) {
        SCOPED_TRACE(team == 0 ? "red" : "blue");
        const Vector3& own = team == 0 ? data.redBase : data.blueBase;
        const Vector3& enemy = team == 0 ? data.blueBase : data.redBase;
        WaypointCursor cursor;
        PlaceBotOnPath(graph, cursor, {own.x, own.y + 22.5f, own.z});
        cursor.firstPathChosen = 1;
        Vector3 point;
        int32_t steps = 0;
        for (; steps < 1000 && !(WaypointTarget(graph, cursor, point) && Near(point, enemy)); ++steps)
            StepWaypoint(graph, cursor, &enemy);
        ASSERT_LT(steps, 1000) << Arenas()[arena].name << ": the attacker never reaches the enemy base";
        const int32_t outWay = cursor.path;
        std::set<int32_t> walked;
        for (steps = 0; steps < 1000 && !(WaypointTarget(graph, cursor, point) && Near(point, own)); ++steps) {
            StepWaypoint(graph, cursor, &own);
            walked.insert(cursor.path);
        }
        ASSERT_LT(steps, 1000) << Arenas()[arena].name << ": the carrier never gets home";
        if (oneWay) continue;
        EXPECT_EQ(walked.size(), 1u) << Arenas()[arena].name << ": the carrier walks about the enemy base first";
        EXPECT_NE(*walked.begin(), outWay) << Arenas()[arena].name << ": the carrier comes home by the attackers' way";
    }
}

// A new bot is put on the path end nearest to its spawn point and makes its first choice at
// a path end at random, whatever its goal: that choice is made at its own base, and every
// path it may take there leads round the base's own half and home again, or out to the
// enemy base by a way. Made at the enemy base, it sent a bot that had just taken the flag
// round the enemy's rounds with it.
TEST_P(ContentArenas, NewBotsMakeTheirRandomFirstChoiceAtTheirOwnBase) {
    int arena = GetParam();
    ASSERT_NO_FATAL_FAILURE(LoadGraphAndSettings(arena));
    // Blue's spawn points come first, then red's.
    for (int32_t spawn = 0; spawn < 8; ++spawn) {
        SCOPED_TRACE("spawn point " + std::to_string(spawn));
        const Vector3& own = spawn < 4 ? data.blueBase : data.redBase;
        const Vector3& enemy = spawn < 4 ? data.redBase : data.blueBase;
        const Vector3& at = data.teamSpawnPoints[spawn];
        WaypointCursor cursor;
        PlaceBotOnPath(graph, cursor, {at.x, at.y + 22.5f, at.z});
        // Walk the cursor up to the first path end it would choose at.
        int32_t steps = 0;
        auto atEnd = [&] {
            const ::WaypointPath& path = graph.paths[cursor.path];
            return (cursor.pathDirection == 1 && cursor.pathPoint == path.LastIndex()) ||
                   (cursor.pathDirection == 0 && cursor.pathPoint == 0);
        };
        for (; steps < 1000 && !atEnd(); ++steps) StepWaypoint(graph, cursor, &enemy);
        ASSERT_LT(steps, 1000) << Arenas()[arena].name << ": the bot never reaches a path end";
        Vector3 point;
        ASSERT_TRUE(WaypointTarget(graph, cursor, point));
        ASSERT_TRUE(Near(point, own)) << Arenas()[arena].name << ": the first choice is made at (" << point.x << ", "
                                      << point.z << "), not at the bot's own base";
        const ::WaypointPath& here = graph.paths[cursor.path];
        int32_t end = cursor.pathPoint != 0 ? 1 : 0;
        ASSERT_GT(here.linkCount[end], 0);
        for (int32_t k = 0; k < here.linkCount[end]; ++k) {
            const ::WaypointPath& next = graph.paths[here.linkPath[end][k]];
            const Vector3& farEnd = next.End(here.linkEnd[end][k] == 0 ? 1 : 0);
            EXPECT_TRUE(Near(farEnd, own) || Near(farEnd, enemy))
                << Arenas()[arena].name << ": path " << here.linkPath[end][k] << " leads off to (" << farEnd.x << ", "
                << farEnd.z << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Arenas, ContentArenas, ::testing::Range(0, ARENA_COUNT),
                         [](const auto& info) { return std::string(Arenas()[info.param].id); });
