// Traces over small hand-made levels: the collision list, the filters, the range cull and
// the player slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/geometry_fixtures.h"
#include "engine/scene_node.h"
#include "game/collision_trace.h"
#include "plain_trace.h"

namespace {

// A level scene whose mesh objects are deleted with it.
class Level {
public:
    ~Level() {
        BuildCollisionList(nullptr);
        for (MeshObject* o : objects) delete o;
    }
    MeshObject* Add(const std::vector<std::vector<Vector3>>& polygons, const char* name, Vector3 at = {}) {
        MeshObject* object = MakeObject(MakePolygonMesh(polygons));
        object->name.Assign(name);
        object->position = at;
        object->Attach(&scene);
        objects.push_back(object);
        return object;
    }
    void Build() {
        scene.Update();
        BuildCollisionList(&scene);
    }
    Scene scene;
    std::vector<MeshObject*> objects;
};

// A ray from `from` along `direction`, made unit length.
Ray Along(Vector3 from, Vector3 direction) {
    Ray ray;
    ray.origin = from;
    ray.direction = direction;
    ray.direction.Normalize();
    return ray;
}

Ray Down(Vector3 from) { return Along(from, {0, -1, 0}); }

// A wall in the plane z = 100 facing -z (toward the origin).
std::vector<std::vector<Vector3>> Wall() {
    return {{{-50, 0, 100}, {-50, 100, 100}, {50, 100, 100}}, {{-50, 0, 100}, {50, 100, 100}, {50, 0, 100}}};
}

}  // namespace

TEST(CollisionTrace, FloorAndWallGiveTheNearestHit) {
    Level level;
    MeshObject* floor = level.Add(GridPolygons(-100, -100, 100, 100, 2, 0), "floor");
    MeshObject* wall = level.Add(Wall(), "wall");
    level.Build();
    EXPECT_EQ(collidable_count, 2);

    RayHit hit;
    Ray down = Down({10, 50, 10});
    ASSERT_TRUE(TraceWorld(hit, &level.scene, down, 1000, TRACE_MOVEMENT, TRACE_SKIP_NOTHING));
    EXPECT_EQ(hit.object, floor);
    EXPECT_NEAR(down.hit.y, 0, 1e-4);
    EXPECT_NEAR(down.hit.x, 10, 1e-4);

    Ray ahead;
    ahead.origin = {0, 20, 0};
    ahead.direction = {0, 0, 1};
    ASSERT_TRUE(TraceWorld(hit, &level.scene, ahead, 1000, TRACE_MOVEMENT, TRACE_SKIP_NOTHING));
    EXPECT_EQ(hit.object, wall);
    EXPECT_NEAR(ahead.hit.z, 100, 1e-3);
}

TEST(CollisionTrace, PolygonSeenFromBehindIsNeverHit) {
    Level level;
    level.Add(Wall(), "wall");
    level.Build();
    RayHit hit;
    Ray behind;
    behind.origin = {0, 20, 200};
    behind.direction = {0, 0, -1};
    EXPECT_FALSE(TraceWorld(hit, &level.scene, behind, 1000, TRACE_ALL, TRACE_SKIP_NOTHING));
    EXPECT_EQ(hit.object, nullptr);
    EXPECT_EQ(hit.polygon, nullptr);
}

TEST(CollisionTrace, RangeOnlyCullsBySphereAndAHitCountsAtAnyDistance) {
    Level level;
    // A long floor strip: its centre lies 1000 away but its sphere reaches the origin.
    level.Add(GridPolygons(-1100, -10, 1100, 10, 1, 0), "strip", {1000, 0, 0});
    level.Build();
    RayHit hit;
    Ray far;
    far.origin = {0, 5, 0};
    far.direction = {1, -0.0025f, 0};
    far.direction.Normalize();
    ASSERT_TRUE(TraceWorld(hit, &level.scene, far, 1.0f, TRACE_ALL, TRACE_SKIP_NOTHING));
    EXPECT_GT(far.hit.x, 1900);

    // A small crate 500 away is culled by its sphere with a short range, and hit with a long one.
    Level small;
    small.Add(GridPolygons(-5, -5, 5, 5, 1, 0), "crate", {500, 0, 0});
    small.Build();
    Ray toward = Along({0, 10, 0}, {500, -10, 0});
    EXPECT_FALSE(TraceWorld(hit, &small.scene, toward, 1.0f, TRACE_ALL, TRACE_SKIP_NOTHING));
    EXPECT_TRUE(TraceWorld(hit, &small.scene, toward, 1000.0f, TRACE_ALL, TRACE_SKIP_NOTHING));
    EXPECT_NEAR(toward.hit.x, 500, 0.01);
}

// Within a match frame the index culls its candidates by their spheres before reading the
// nodes: a sphere whose far side lies exactly at the range still counts, one a float
// beyond it does not, as for a walk over the whole list.
TEST(CollisionTrace, TheIndexKeepsASphereThatReachesExactlyTheRange) {
    Level level;
    MeshObject* crate = level.Add(GridPolygons(-5, -5, 5, 5, 1, 0), "crate", {500, 0, 0});
    // Crates far apart, so that a short trace looks at a few columns of the index only.
    for (int i = 1; i <= 6; ++i)
        level.Add(GridPolygons(-5, -5, 5, 5, 1, 0), "crate", {500 + 900.0f * float(i), 0, 700.0f * float(i % 3)});
    level.Build();
    CollisionFrame still;
    Ray toward = Along({0, 10, 0}, {500, -10, 0});
    float distance = crate->WorldPosition().Minus(toward.origin).Length();
    // The least range whose reach, with the crate's radius, is the crate's distance.
    float range = distance - crate->radius;
    while (range + crate->radius < distance) range = std::nextafter(range, 1e9f);
    while (range + crate->radius > distance) range = std::nextafter(range, 0.0f);
    ASSERT_EQ(range + crate->radius, distance);
    RayHit hit;
    Ray ray = toward;
    EXPECT_TRUE(TraceWorld(hit, &level.scene, ray, range, TRACE_ALL, TRACE_SKIP_NOTHING));
    EXPECT_EQ(hit.object, crate);
    float shorter = range;
    while (shorter + crate->radius >= distance) shorter = std::nextafter(shorter, 0.0f);
    ray = toward;
    EXPECT_FALSE(TraceWorld(hit, &level.scene, ray, shorter, TRACE_ALL, TRACE_SKIP_NOTHING));
}

// The nodes are found by where they stood when the list was last looked at: a node that
// moved since (or changed its radius) is found where it stands now, outside a match frame.
TEST(CollisionTrace, AMovedNodeIsFoundWhereItStandsNow) {
    Level level;
    std::vector<MeshObject*> tiles;
    for (int i = 0; i < 40; ++i)
        tiles.push_back(
            level.Add(GridPolygons(-5, -5, 5, 5, 1, 0), "tile", {float(i % 8) * 100, 0, float(i / 8) * 100}));
    level.Build();
    RayHit hit;
    Ray ray = Down({2000, 5, 2000});
    EXPECT_FALSE(TraceWorld(hit, &level.scene, ray, 20, TRACE_ALL, TRACE_SKIP_NOTHING));
    tiles[17]->position = {2000, 0, 2000};
    level.scene.Update();
    ray = Down({2000, 5, 2000});
    ASSERT_TRUE(TraceWorld(hit, &level.scene, ray, 20, TRACE_ALL, TRACE_SKIP_NOTHING));
    EXPECT_EQ(hit.object, tiles[17]);
    // A larger sphere reaches further: the range cull keeps a node whose sphere grew.
    Ray side;
    side.origin = {-300, 1, 0};
    side.direction = {300, -1, 0};
    side.direction.Normalize();
    EXPECT_FALSE(TraceWorld(hit, &level.scene, side, 20, TRACE_ALL, TRACE_SKIP_NOTHING));
    tiles[0]->radius = 400;
    EXPECT_TRUE(TraceWorld(hit, &level.scene, side, 20, TRACE_ALL, TRACE_SKIP_NOTHING));
    EXPECT_EQ(hit.object, tiles[0]);
}

// The index skips a node whose sphere the ray's line passes far from, judging the sphere in
// the world through the node's matrix: a node that scales its mesh reaches past its radius,
// and one scaled where it stands (its position the same) is judged by its new matrix.
TEST(CollisionTrace, AScaledNodeIsFoundAsFarAsItReaches) {
    Level level;
    MeshObject* grown = level.Add(GridPolygons(-5, -5, 5, 5, 1, 0), "grown");
    grown->rotation = ScaleMatrix(1.1f, 1.1f, 1.1f);
    MeshObject* later = level.Add(GridPolygons(-5, -5, 5, 5, 1, 0), "later", {300, 0, 0});
    for (int i = 0; i < 20; ++i) level.Add(GridPolygons(-5, -5, 5, 5, 1, 0), "tile", {float(i) * 40 - 400, 0, 200});
    level.Build();
    ASSERT_NEAR(grown->radius, std::sqrt(50.0f), 1e-4);
    // 7.5 from the centre: past the radius, within the scaled corner at 5.5, 5.5.
    RayHit hit;
    Ray ray = Down({5.3f, 5, 5.3f});
    ASSERT_TRUE(TraceWorld(hit, &level.scene, ray, 20, TRACE_ALL, TRACE_SKIP_NOTHING));
    EXPECT_EQ(hit.object, grown);

    // 12.7 from the centre: past the unscaled node's reach, within its corner once it scales
    // by 1.9.
    ray = Down({309, 5, 9});
    EXPECT_FALSE(TraceWorld(hit, &level.scene, ray, 20, TRACE_ALL, TRACE_SKIP_NOTHING));
    later->rotation = ScaleMatrix(1.9f, 1.9f, 1.9f);
    level.scene.Update();
    ray = Down({309, 5, 9});
    ASSERT_TRUE(TraceWorld(hit, &level.scene, ray, 20, TRACE_ALL, TRACE_SKIP_NOTHING));
    EXPECT_EQ(hit.object, later);
}

TEST(CollisionTrace, RayFromInsideTheBoundsStillTestsThePolygons) {
    Level level;
    level.Add(GridPolygons(-100, -100, 100, 100, 4, 0), "floor");
    level.Build();
    RayHit hit;
    Ray ray = Down({0, 1, 0});
    EXPECT_TRUE(TraceWorld(hit, &level.scene, ray, 0, TRACE_ALL, TRACE_SKIP_NOTHING));
}

TEST(CollisionTrace, NamedObjectsAreSkippedByMode) {
    struct Case {
        const char* name;
        int32_t mode;
        const char* skipName;
        bool hit;
    };
    const Case cases[] = {
        {"PlayerMesh", TRACE_MOVEMENT, TRACE_SKIP_NOTHING, false},
        {"BotPlayer", TRACE_MOVEMENT, TRACE_SKIP_NOTHING, false},
        {"redflag", TRACE_MOVEMENT, TRACE_SKIP_NOTHING, false},
        {"blueflag", TRACE_MOVEMENT, TRACE_SKIP_NOTHING, false},
        {"water", TRACE_MOVEMENT, TRACE_SKIP_NOTHING, false},
        {"Light", TRACE_MOVEMENT, TRACE_SKIP_NOTHING, true},
        {"Bot3", TRACE_MOVEMENT, "Bot3", false},
        {"PlayerMesh2", TRACE_MOVEMENT, TRACE_SKIP_NOTHING, true},  // whole names only
        {"RailBounce07", TRACE_PELLET, TRACE_SKIP_NOTHING, false},
        {"RailBounc", TRACE_PELLET, TRACE_SKIP_NOTHING, true},
        {"water", TRACE_PELLET, TRACE_SKIP_NOTHING, false},
        {"Light", TRACE_PELLET, TRACE_SKIP_NOTHING, false},
        {"Light01", TRACE_PELLET, TRACE_SKIP_NOTHING, false},
        {"Light02", TRACE_PELLET, TRACE_SKIP_NOTHING, false},
        {"Light03", TRACE_PELLET, TRACE_SKIP_NOTHING, true},
        {"PlayerMesh", TRACE_PELLET, TRACE_SKIP_NOTHING, true},
        {"crate", TRACE_PELLET, "crate", false},
        {"PlayerMesh", TRACE_ALL, TRACE_SKIP_NOTHING, true},
        {"water", TRACE_ALL, "water", true},  // line of sight skips nothing, not even skipName
    };
    for (const Case& c : cases) {
        Level level;
        level.Add(GridPolygons(-50, -50, 50, 50, 1, 0), c.name);
        level.Build();
        RayHit hit;
        Ray ray = Down({0, 10, 0});
        EXPECT_EQ(TraceWorld(hit, &level.scene, ray, 100, c.mode, c.skipName), c.hit)
            << c.name << " mode " << c.mode << " skip " << c.skipName;
    }
}

TEST(CollisionTrace, PlayerSlotIsHitWhileSetAndFilteredByName) {
    Level level;
    level.Add(GridPolygons(-500, -500, 500, 500, 1, 0), "floor");
    level.Build();
    // A player's box-like plate, not part of the level scene's collection.
    Scene players;
    MeshObject* player = MakeObject(MakePolygonMesh(GridPolygons(-10, -10, 10, 10, 1, 40)));
    player->name.Assign("BotPlayer");
    player->Attach(&players);
    players.Update();

    RayHit hit;
    Ray ray = Down({0, 100, 0});
    SetDynamicCollider(3, player);
    ASSERT_TRUE(TraceWorld(hit, &level.scene, ray, 200, TRACE_ALL, TRACE_SKIP_NOTHING));
    EXPECT_EQ(hit.object, player);
    EXPECT_NEAR(ray.hit.y, 40, 1e-4);
    // Movement does not stand on other players.
    ASSERT_TRUE(TraceWorld(hit, &level.scene, ray, 200, TRACE_MOVEMENT, TRACE_SKIP_NOTHING));
    EXPECT_NE(hit.object, player);
    ClearDynamicCollider(3);
    ASSERT_TRUE(TraceWorld(hit, &level.scene, ray, 200, TRACE_ALL, TRACE_SKIP_NOTHING));
    EXPECT_NE(hit.object, player);
    // Slots outside 0-7 are refused rather than written past the list.
    SetDynamicCollider(8, player);
    SetDynamicCollider(-1, player);
    ASSERT_TRUE(TraceWorld(hit, &level.scene, ray, 200, TRACE_ALL, TRACE_SKIP_NOTHING));
    EXPECT_NE(hit.object, player);
    delete player;
}

TEST(CollisionTrace, ListKeepsAtMost1016LevelNodes) {
    Level level;
    // Added last means first child: the walk meets the last added first.
    for (int i = 0; i < 1020; ++i) level.Add(GridPolygons(-1, -1, 1, 1, 1, 0), "tile", {float(i) * 10, 0, 0});
    level.Build();
    EXPECT_EQ(collidable_count, COLLISION_STATIC_LIMIT);
    RayHit hit;
    // The four first added are the ones left out.
    for (int i = 0; i < 4; ++i) {
        Ray ray = Down({float(i) * 10, 5, 0});
        EXPECT_FALSE(TraceWorld(hit, &level.scene, ray, 100, TRACE_ALL, TRACE_SKIP_NOTHING)) << i;
    }
    Ray kept = Down({40, 5, 0});
    EXPECT_TRUE(TraceWorld(hit, &level.scene, kept, 100, TRACE_ALL, TRACE_SKIP_NOTHING));
    // The dynamic slots still follow the static entries.
    SetDynamicCollider(7, level.objects[0]);
    Ray slot = Down({0, 5, 0});
    EXPECT_TRUE(TraceWorld(hit, &level.scene, slot, 100, TRACE_ALL, TRACE_SKIP_NOTHING));
}

TEST(CollisionTrace, CollectionSkipsChildrenOfNodesThatSayNoDescend) {
    Level level;
    MeshObject* parent = level.Add(GridPolygons(-1, -1, 1, 1, 1, 0), "parent");
    MeshObject* child = MakeObject(MakePolygonMesh(GridPolygons(-1, -1, 1, 1, 1, 0)));
    child->Attach(parent);
    level.objects.push_back(child);
    level.Build();
    EXPECT_EQ(collidable_count, 2);
    parent->flags |= NODEFLAG_NO_DESCEND;
    level.Build();
    EXPECT_EQ(collidable_count, 1);
}

// A ray that starts in a polygon's plane: only the polygon under its origin may count, not
// every polygon of the same plane (a feeler starting on the floor, a pellet on a wall).
TEST(CollisionTrace, RayStartingInAPlaneHitsOnlyThePolygonItStartsOn) {
    Level level;
    // Two floor tiles of one plane, 200 apart.
    level.Add({{{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}}, {{-10, 0, -10}, {10, 0, 10}, {10, 0, -10}}}, "near");
    MeshObject* far =
        level.Add({{{190, 0, -10}, {190, 0, 10}, {210, 0, 10}}, {{190, 0, -10}, {210, 0, 10}, {210, 0, -10}}}, "far");
    level.Build();
    RayHit hit;
    Ray ray;
    ray.origin = {200, 0, 0};
    ray.direction = {0, -1, 0};
    ASSERT_TRUE(TraceWorld(hit, &level.scene, ray, 1000, TRACE_ALL, TRACE_SKIP_NOTHING));
    EXPECT_EQ(hit.object, far);
    ray.origin = {100, 0, 0};
    EXPECT_FALSE(TraceWorld(hit, &level.scene, ray, 1000, TRACE_ALL, TRACE_SKIP_NOTHING));
}

// Rolling ground placed off the origin, as division re-centres level pieces: a downward ray
// through any vertex that neighbouring triangles share must not slip between them by rounding.
TEST(CollisionTrace, RayThroughASharedVertexHitsTheGround) {
    Level level;
    const Vector3 at(-1234.567f, 3.21f, 891.23f);
    auto height = [](int i, int j) { return 7.3f * float((i * 7 + j * 13) % 5) - 9.1f; };
    const int cells = 24;
    const float step = 47.3f;
    std::vector<std::vector<Vector3>> polygons;
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            Vector3 a(step * float(i) - 567.7f, height(i, j), step * float(j) - 531.9f);
            Vector3 b(a.x + step, height(i + 1, j), a.z);
            Vector3 c(a.x + step, height(i + 1, j + 1), a.z + step);
            Vector3 d(a.x, height(i, j + 1), a.z + step);
            polygons.push_back({a, d, c});
            polygons.push_back({a, c, b});
        }
    level.Add(polygons, "ground", at);
    level.Build();
    int misses = 0;
    for (int i = 1; i < cells; ++i)
        for (int j = 1; j < cells; ++j) {
            Vector3 v(step * float(i) - 567.7f + at.x, height(i, j) + at.y, step * float(j) - 531.9f + at.z);
            Ray ray = Down({v.x, v.y + 4, v.z});
            RayHit hit;
            if (!TraceWorld(hit, &level.scene, ray, 30, TRACE_MOVEMENT, TRACE_SKIP_NOTHING)) ++misses;
        }
    EXPECT_EQ(misses, 0);
}

// The animation moves a player's vertices every frame and leaves the polygons' normals to
// be made when something needs them: a trace that reaches the polygons judges them by
// where the vertices stand now.
TEST(CollisionTrace, AMovedPlayerMeshIsJudgedByItsCurrentShape) {
    Level level;
    level.Build();
    Scene players;
    // A plate at height 40 facing down, so a ray from above sees its back.
    MeshObject* player = MakeObject(MakePolygonMesh(GridPolygons(-10, -10, 10, 10, 1, 40, false)));
    player->name.Assign("BotPlayer");
    player->Attach(&players);
    players.Update();
    SetDynamicCollider(0, player);

    RayHit hit;
    Ray ray = Down({2, 100, 3});
    EXPECT_FALSE(TraceWorld(hit, &level.scene, ray, 200, TRACE_ALL, TRACE_SKIP_NOTHING));
    // Mirrored in x the plate faces up.
    Mesh& mesh = *player->mesh;
    for (int32_t v = 0; v < mesh.vertexCount; ++v) mesh.vertices[v].position.x = -mesh.vertices[v].position.x;
    mesh.PositionsChanged();
    ray = Down({2, 100, 3});
    ASSERT_TRUE(TraceWorld(hit, &level.scene, ray, 200, TRACE_ALL, TRACE_SKIP_NOTHING));
    EXPECT_EQ(hit.object, player);
    EXPECT_NEAR(ray.hit.y, 40, 1e-4);
    ASSERT_NE(hit.polygon, nullptr);
    EXPECT_NEAR(hit.polygon->normal.y, 1, 1e-5);
    ClearDynamicCollider(0);
    delete player;
}

// A level mesh's polygons are looked at in runs behind boxes: over rolling ground off the
// origin, rays at every slant (through vertices, along edges, and grazing the mesh's rim
// within the edge margin, where only the widened edge test hits) find the polygon and point
// a test of every polygon in order finds.
TEST(CollisionTrace, BoxedPolygonRunsFindWhatEveryPolygonFinds) {
    Level level;
    const Vector3 at(-734.25f, 12.5f, 411.75f);
    auto height = [](int i, int j) { return 5.1f * float((i * 5 + j * 11) % 7) - 13.7f; };
    const int cells = 12;
    const float step = 31.7f;
    std::vector<std::vector<Vector3>> polygons;
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            Vector3 a(step * float(i) - 190.2f, height(i, j), step * float(j) - 170.4f);
            Vector3 b(a.x + step, height(i + 1, j), a.z);
            Vector3 c(a.x + step, height(i + 1, j + 1), a.z + step);
            Vector3 d(a.x, height(i, j + 1), a.z + step);
            polygons.push_back({a, d, c});
            polygons.push_back({a, c, b});
        }
    MeshObject* ground = level.Add(polygons, "ground", at);
    level.Build();
    const Mesh& mesh = *ground->mesh;
    // Every polygon in order, as a trace of this one mesh did before the runs.
    auto everyPolygon = [&](const Ray& ray, const Polygon*& best, Vector3& point) {
        Ray local = RayIntoObject(ray, RelativeMatrix(IdentityMatrix(), ground->world));
        float nearest = 1e7f;
        best = nullptr;
        for (int32_t p = 0; p < mesh.polygonCount; ++p) {
            if (!RayHitsPolygon(local, mesh.polygons[p])) continue;
            float d = local.hit.Minus(local.origin).Length();
            if (d >= nearest) continue;
            nearest = d;
            best = &mesh.polygons[p];
            point = local.hit.Transformed(ground->world);
        }
    };
    std::vector<Ray> rays;
    for (int i = 0; i <= cells; ++i)
        for (int j = 0; j <= cells; ++j) {
            Vector3 v(step * float(i) - 190.2f + at.x, height(i, j) + at.y, step * float(j) - 170.4f + at.z);
            for (Vector3 from :
                 {Vector3{0, 40, 0}, Vector3{35, 20, -3}, Vector3{-300, 9, 170}, Vector3{0.5f, 300, 0}}) {
                Ray ray;
                ray.origin = v.Plus(from);
                ray.direction = from.Negated();
                ray.direction.Normalize();
                rays.push_back(ray);
            }
        }
    // Just outside the rim at x = the last column's edge, inside the edge margin.
    float rim = step * float(cells) - 190.2f + at.x;
    for (float beyond : {0.0002f, 0.0006f, 0.02f})
        for (int j = 0; j < cells; ++j)
            rays.push_back(Down({rim + beyond, 100, step * (float(j) + 0.5f) - 170.4f + at.z}));
    int hits = 0, rimHits = 0;
    for (size_t r = 0; r < rays.size(); ++r) {
        const Polygon* expected;
        Vector3 expectedPoint;
        everyPolygon(rays[r], expected, expectedPoint);
        Ray ray = rays[r];
        RayHit hit;
        bool found = TraceWorld(hit, &level.scene, ray, 5000, TRACE_ALL, TRACE_SKIP_NOTHING);
        ASSERT_EQ(found, expected != nullptr) << r;
        if (!found) continue;
        ++hits;
        if (rays[r].origin.x > rim) ++rimHits;
        EXPECT_EQ(hit.polygon, expected) << r;
        EXPECT_EQ(ray.hit.x, expectedPoint.x) << r;
        EXPECT_EQ(ray.hit.y, expectedPoint.y) << r;
        EXPECT_EQ(ray.hit.z, expectedPoint.z) << r;
    }
    EXPECT_GT(hits, int(rays.size()) / 2);
    EXPECT_GT(rimHits, 0) << "the edge margin must reach past the rim";
}

// The widened edge test takes points beyond a sharp corner, as far as the edge margin over
// the sine of half the corner's angle: the box of a level mesh's run must reach that far.
// Two stars of thin triangles in a floor plane (tips along the axes, and turned a third of
// a right angle), one star to a run, and a small plate high above so that the mesh's sphere
// holds every ray: rays straight down just past each tip, inside and outside what the edge
// margin takes, find what the plain walk finds.
TEST(CollisionTrace, RaysJustPastTheTipsOfThinTrianglesFindWhatThePlainWalkFinds) {
    struct Tip {
        Vector3 at, along;
        float sine;  // of half the corner's angle
    };
    std::vector<Tip> tips;
    std::vector<std::vector<Vector3>> polygons;
    const float sines[4] = {0.02f, 0.03f, 0.04f, 0.05f};
    for (int32_t star = 0; star < 2; ++star) {
        const Vector3 centre = star == 0 ? Vector3{} : Vector3{8, 0, 0};
        const float turn = star == 0 ? 0 : 3.14159265f / 6;
        for (int32_t k = 0; k < 4; ++k) {
            float angle = turn + float(k) * 3.14159265f / 2;
            Vector3 along(std::cos(angle), 0, std::sin(angle)), across(-along.z, 0, along.x);
            const float length = 2, s = sines[k];
            const float half = length * s / std::sqrt(1 - s * s);
            Vector3 tip = centre.Plus(along.Scaled(2.5f));
            Vector3 base = tip.Minus(along.Scaled(length));
            Vector3 b1 = base.Plus(across.Scaled(half)), b2 = base.Minus(across.Scaled(half));
            // Facing up: the corners turn about +y.
            if (TriangleNormal(tip, b1, b2).y < 0) std::swap(b1, b2);
            polygons.push_back({tip, b1, b2});
            tips.push_back({tip, along, s});
        }
    }
    polygons.push_back({{0, 20, 0}, {0, 20, 1}, {1, 20, 0}});
    Level level;
    level.Add(polygons, "thin");
    level.Build();

    for (size_t t = 0; t < tips.size(); ++t) {
        const Tip& tip = tips[t];
        const float reach = TRACE_EDGE_MARGIN / tip.sine;  // what the plain walk takes past the tip
        for (float part : {0.3f, 0.6f, 0.9f, 1.3f, 2.0f}) {
            SCOPED_TRACE(::testing::Message() << "tip " << t << ", " << part * reach << " past it");
            Vector3 point = tip.at.Plus(tip.along.Scaled(part * reach));
            Ray plain = Down({point.x, 3, point.z}), fast = plain;
            RayHit plainHit, fastHit;
            bool expected = PlainTraceWorld(plainHit, plain, 100, TRACE_ALL, TRACE_SKIP_NOTHING);
            if (part < 1) {
                ASSERT_TRUE(expected) << "the edge margin takes the point";
            }
            ASSERT_EQ(TraceWorld(fastHit, &level.scene, fast, 100, TRACE_ALL, TRACE_SKIP_NOTHING), expected);
            if (!expected) continue;
            EXPECT_EQ(fastHit.polygon, plainHit.polygon);
            EXPECT_EQ(std::memcmp(&fast.hit, &plain.hit, sizeof(Vector3)), 0);
        }
    }
}
