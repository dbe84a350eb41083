// The two forests: Gloomy Woods, dense dark firs on bumpy ground with a few log bunkers; and
// Irish Forest, great broad trees on open grass with some old stone walls.
#include <algorithm>
#include <cmath>

#include "tools/content/arena_common.h"
#include "tools/content/arenas.h"
#include "tools/content/procedural.h"

namespace content {

namespace {

// Points at least `spacing` apart, away from the bases and the listed keep-clear circles.
std::vector<Vector3> ScatterPoints(const LevelDesign& level, uint32_t seed, int wanted, float spacing,
                                   const std::vector<Flat>& keepClear) {
    // Draws random candidates and keeps those that pass both distance tests. The 6000 tries are a
    // cap, so a crowded field can yield fewer points than wanted, and callers must go by the size
    // of the result. The heights stay 0; whoever places something looks up the ground.
    std::vector<Vector3> points;
    for (int attempt = 0; attempt < 6000 && static_cast<int>(points.size()) < wanted; ++attempt) {
        // Maps a draw to a coordinate at least 60 inside the field's edge: with halfSize 1150, a
        // draw of 0.75 gives 0.5 * 1090 = 545.
        float x = (HashUnit(seed, attempt, 1) * 2 - 1) * (level.halfSize - 60);
        float z = (HashUnit(seed, attempt, 2) * 2 - 1) * (level.halfSize - 60);
        bool ok = true;
        for (const Flat& f : keepClear)
            if (std::hypot(x - f.x, z - f.z) < f.radius) ok = false;
        for (const Vector3& p : points)
            if (std::hypot(x - p.x, z - p.z) < spacing) ok = false;
        if (ok) points.push_back(V(x, 0, z));
    }
    return points;
}

// Sorts a position into one of 4 x 4 squares and makes that square's mesh when first needed, so
// empty squares get none. `regions` must hold 16 entries, -1 meaning no mesh yet. With halfSize
// 1150, the point (-450, 200) gives i = 1, j = 2 and r = 9.
int RegionMesh(LevelDesign& level, std::vector<int>& regions, float x, float z, const char* prefix) {
    // The clamp matters at the far edge, where x = halfSize works out as 4, one past the last
    // column.
    int i = std::clamp(static_cast<int>((x + level.halfSize) / (2 * level.halfSize) * 4), 0, 3);
    int j = std::clamp(static_cast<int>((z + level.halfSize) / (2 * level.halfSize) * 4), 0, 3);
    int r = j * 4 + i;
    if (regions[r] < 0) {
        // The index is read before NewMesh adds the mesh, so the size at this moment is the new
        // mesh's place.
        regions[r] = static_cast<int>(level.model.meshes.size());
        level.NewMesh(std::string(prefix) + std::to_string(r));
    }
    return regions[r];
}

// A low U of logs facing `angle`.
void AddLogBunker(LevelDesign& level, float x, float z, float angle, int log) {
    ModelMesh& mesh =
        level.NewMesh("logbunker" + std::to_string(static_cast<int>(x)) + "_" + std::to_string(static_cast<int>(z)));
    float ca = std::cos(angle), sa = std::sin(angle);
    // Turns a local offset by the angle, then moves it to the bunker's position. For the bunker at
    // the origin with angle 1.57, (-70, 40) lands at about (-40, -70).
    auto at = [&](float lx, float lz, float& wx, float& wz) {
        wx = x + lx * ca - lz * sa;
        wz = z + lx * sa + lz * ca;
    };
    float ax, az, bx, bz;
    // The back wall is 140 long at local z = 40; the two sides run 80 from its ends to z = -40,
    // leaving that side open.
    at(-70, 40, ax, az);
    at(70, 40, bx, bz);
    AddWall(level, mesh, ax, az, bx, bz, 52, 18, log, 80);
    at(-70, 40, ax, az);
    at(-70, -40, bx, bz);
    AddWall(level, mesh, ax, az, bx, bz, 52, 18, log, 80);
    at(70, 40, ax, az);
    at(70, -40, bx, bz);
    AddWall(level, mesh, ax, az, bx, bz, 52, 18, log, 80);
}

void AddBoulder(LevelDesign& level, ModelMesh& mesh, float x, float z, float r, int rock) {
    MeshBuilder b(mesh);
    b.SetUvScale(120);
    float g = level.ground(x, z);
    // Sunk so that it sits in slopes: the centre is 0.3 r up and the half-height 0.7 r, so the top
    // is at g + r, level with the obstacle's top, and the bottom at g - 0.4 r.
    b.Ellipsoid(V(x, g + r * 0.3f, z), V(r, r * 0.7f, r * 0.85f), 4, 7, rock);
    level.BlockCircle(x, z, r, g - r, g + r);
}

}  // namespace

LevelDesign BuildGloomyWoods() {
    // Level at height 0 within 230 of each base, then blended back to the full rolling by 230 *
    // 1.8 = 414.
    std::vector<Flat> flats = {{0, 950, 230, 0}, {0, -950, 230, 0}};
    LevelDesign level(1150, RollingGround(202, 34, 380, flats));
    level.blueBase = V(0, 0, 950);
    level.redBase = V(0, 0, -950);
    int ground = level.Material("ground.jpg"), bark = level.Material("bark.jpg"), leaves = level.Material("leaves.jpg");
    int log = level.Material("log.jpg"), rock = level.Material("rock.jpg"), wall = level.Material("wall.jpg");
    int moss = level.Material("moss.jpg");
    // Mossy hollows in the forest floor break its repeat.
    AddTerrain(level, 6, 7, 200,
               [&](float x, float z) { return Fbm(x / 600 + 5, z / 600 + 5, 1 << 20, 3, 29) > 0.6f ? moss : ground; });
    AddPerimeter(level, 120, wall);
    AddBasePads(level, level.Material("bluebase.jpg"), level.Material("redbase.jpg"));

    // Used only to keep trees away. The AddLogBunker calls repeat these positions, so a bunker
    // that moves must be changed in both places. The radius of 200 leaves about 119 beyond the
    // walls' corners, which lie 81 from the centre.
    const std::vector<Vector3> bunkers = {V(-450, 0, 200), V(480, 0, -180), V(0, 0, 0)};
    std::vector<Flat> keep = {{0, 950, 280, 0}, {0, -950, 280, 0}};
    for (const Vector3& b : bunkers) keep.push_back({b.x, b.z, 200, 0});
    AddLogBunker(level, -450, 200, 0.4f, log);
    AddLogBunker(level, 480, -180, 3.5f, log);
    AddLogBunker(level, 0, 0, 1.57f, log);

    std::vector<int> regions(16, -1);
    std::vector<Vector3> trees = ScatterPoints(level, 303, 100, 150, keep);
    // With crowns = 2, AddTree builds three tiers of boughs on each trunk.
    TreeStyle fir{13, 250, 90, 150, 2, 6};
    for (size_t i = 0; i < trees.size(); ++i) {
        int m = RegionMesh(level, regions, trees[i].x, trees[i].z, "firs");
        TreeStyle s = fir;
        // Varies the trunk from 0.8 times its radius upward; AddTree widens the obstacle and the
        // lean along with it.
        s.trunkRadius *= 0.8f + 0.5f * HashUnit(404, static_cast<uint32_t>(i));
        // The mesh is looked up by index for each tree, since RegionMesh may just have added one
        // and a reference kept from before could dangle.
        AddTree(level, level.model.meshes[m], trees[i].x, trees[i].z, s, bark, leaves, 500 + static_cast<uint32_t>(i));
    }
    ModelMesh& rocks = level.NewMesh("rocks");
    for (int i = 0; i < 8; ++i) {
        // The narrower z range keeps rocks at least 250 from the base centres at z = 950 and -950.
        float x = (HashUnit(606, i, 1) * 2 - 1) * 950, z = (HashUnit(606, i, 2) * 2 - 1) * 700;
        bool clear = true;
        for (const Vector3& t : trees)
            if (std::hypot(t.x - x, t.z - z) < 110) clear = false;
        // A rock too near a tree is dropped, not moved, so there may be fewer than eight.
        if (clear) AddBoulder(level, rocks, x, z, 38 + 20 * HashUnit(606, i, 3), rock);
    }
    for (int i = 0; i < 4; ++i)
        level.Light(V(i % 2 ? 500.0f : -500.0f, 220, i < 2 ? 500.0f : -500.0f), V(0.6f, 0.65f, 0.75f), 800);
    // Comes after the trees, bunkers and rocks have been registered, so that the grid is planned
    // with every obstacle in place.
    level.PlanGrid(190, 32);
    return level;
}

LevelDesign BuildIrishForest() {
    std::vector<Flat> flats = {{0, 1150, 230, 0}, {0, -1150, 230, 0}};
    LevelDesign level(1350, RollingGround(707, 22, 600, flats));
    level.blueBase = V(0, 0, 1150);
    level.redBase = V(0, 0, -1150);
    int grass = level.Material("grass.jpg"), moss = level.Material("moss.jpg"), bark = level.Material("bark.jpg");
    int leaves = level.Material("leaves.jpg"), stone = level.Material("stone.jpg"), wood = level.Material("wood.jpg");
    int wall = level.Material("wall.jpg");
    AddTerrain(level, 6, 7, 240,
               [&](float x, float z) { return Fbm(x / 500 + 3, z / 500 + 3, 1 << 20, 3, 9) > 0.6f ? moss : grass; });
    AddPerimeter(level, 120, wall);
    AddBasePads(level, level.Material("bluebase.jpg"), level.Material("redbase.jpg"));

    std::vector<Flat> keep = {{0, 1150, 330, 0}, {0, -1150, 330, 0}};
    std::vector<Vector3> trees = ScatterPoints(level, 808, 24, 420, keep);
    std::vector<int> regions(16, -1);
    // Zero crowns selects AddTree's broad crown on three boughs, and the 10 sides are capped at 8
    // there.
    TreeStyle giant{42, 340, 230, 110, 0, 10};
    for (size_t i = 0; i < trees.size(); ++i) {
        int m = RegionMesh(level, regions, trees[i].x, trees[i].z, "oaks");
        TreeStyle s = giant;
        s.trunkRadius *= 0.8f + 0.4f * HashUnit(909, static_cast<uint32_t>(i));
        AddTree(level, level.model.meshes[m], trees[i].x, trees[i].z, s, bark, leaves, 700 + static_cast<uint32_t>(i));
        keep.push_back({trees[i].x, trees[i].z, 160, 0});
    }
    // A few old stone walls and a woodpile for cover.
    ModelMesh& walls = level.NewMesh("stonewalls");
    const float segments[][4] = {{-700, -300, -450, -380}, {450, 300, 700, 380},    {-200, 600, 120, 640},
                                 {-120, -640, 200, -600},  {-1000, 500, -900, 750}, {900, -750, 1000, -500}};
    for (auto& s : segments) {
        bool clear = true;
        // Tests five points along the wall, both ends included, since steps of 0.25 add up exactly
        // to 1. The longest wall, about 322, has them 81 apart, so a tree that passes is still at
        // least 80 from the wall's middle line.
        for (const Vector3& t : trees)
            for (float k = 0; k <= 1; k += 0.25f)
                if (std::hypot(t.x - (s[0] + (s[2] - s[0]) * k), t.z - (s[1] + (s[3] - s[1]) * k)) < 90) clear = false;
        if (clear) AddWall(level, walls, s[0], s[1], s[2], s[3], 48, 22, stone, 70);
    }
    ModelMesh& piles = level.NewMesh("woodpiles");
    AddCrate(level, piles, 300, 0, 60, 0.3f, wood);
    AddCrate(level, piles, -320, 40, 60, 1.0f, wood);
    // The low bit of i picks the side in x and i < 2 the side in z, giving one light in each
    // quarter.
    for (int i = 0; i < 4; ++i)
        level.Light(V(i % 2 ? 600.0f : -600.0f, 240, i < 2 ? 600.0f : -600.0f), V(0.9f, 0.95f, 0.8f), 900);
    level.PlanGrid(260, 40);
    return level;
}

}  // namespace content
