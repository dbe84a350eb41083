// The two built-up arenas: Hilltop Village, houses on a plateau above grassy slopes; and
// Ghettoville, a small city block of streets, buildings and parked cars.
#include <algorithm>
#include <cmath>

#include "tools/content/arena_common.h"
#include "tools/content/arenas.h"
#include "tools/content/procedural.h"

namespace content {

namespace {

constexpr float HILL_TOP = 200, PLATEAU = 300, HILL_FOOT = 950;

float Hill(float x, float z) {
    float r = std::hypot(x, z);
    float t = std::clamp((r - PLATEAU) / (HILL_FOOT - PLATEAU), 0.0f, 1.0f);
    t = t * t * (3 - 2 * t);
    return HILL_TOP * (1 - t);
}

void AddHouse(LevelDesign& level, float x, float z, float w, float d, float height, bool alongX, int plaster, int roof,
              int wood, int index) {
    ModelMesh& mesh = level.NewMesh("house" + std::to_string(index));
    MeshBuilder b(mesh);
    b.SetUvScale(120);
    float g = level.ground(x, z);
    Vector3 mn = V(x - w / 2, g - 20, z - d / 2), mx = V(x + w / 2, g + height, z + d / 2);
    b.Box(mn, mx, plaster, true, 4 | 8);
    b.SetUvScale(100);
    b.GableRoof(mn, mx, g + height, g + height + 55, alongX, roof, plaster, 12);
    // A door and shutters as flat boards just off the walls.
    b.SetUvScale(60);
    b.Face({V(x - 18, g, z + d / 2 + 1), V(x + 18, g, z + d / 2 + 1), V(x + 18, g + 62, z + d / 2 + 1),
            V(x - 18, g + 62, z + d / 2 + 1)},
           V(0, 0, 1), wood);
    level.BlockBox(mn.x, mn.z, mx.x, mx.z, mn.y, mx.y);
}

}  // namespace

LevelDesign BuildHilltopVillage() {
    std::vector<Flat> flats = {{0, 1150, 230, 0}, {0, -1150, 230, 0}};
    LevelDesign level(1350, RollingGround(111, 14, 420, flats, Hill));
    level.blueBase = V(0, 0, 1150);
    level.redBase = V(0, 0, -1150);
    int grass = level.Material("grass.jpg"), path = level.Material("path.jpg"), plaster = level.Material("plaster.jpg");
    int roof = level.Material("roof.jpg"), stone = level.Material("stone.jpg"), wood = level.Material("wood.jpg");
    int wall = level.Material("wall.jpg");
    AddTerrain(level, 6, 8, 220, [&](float x, float z) {
        bool road = std::fabs(x) < 70 || std::hypot(x, z) < PLATEAU - 40;
        return road ? path : grass;
    });
    AddPerimeter(level, 120, wall);
    AddBasePads(level, level.Material("bluebase.jpg"), level.Material("redbase.jpg"));

    // Houses round the village square on the plateau.
    const float houses[][5] = {{-170, -150, 130, 100, 0},
                               {170, -150, 100, 130, 1},
                               {-180, 150, 110, 120, 1},
                               {175, 160, 130, 100, 0},
                               {0, -230, 120, 80, 0}};
    for (int i = 0; i < 5; ++i)
        AddHouse(level, houses[i][0], houses[i][1], houses[i][2], houses[i][3], 80, houses[i][4] > 0.5f, plaster, roof,
                 wood, i);
    ModelMesh& well = level.NewMesh("well");
    {
        MeshBuilder b(well);
        b.SetUvScale(60);
        b.Prism(V(0, level.ground(0, 40) - 10, 40), 26, 26, 45, 10, stone, true);
        level.BlockCircle(0, 40, 26);
    }
    // Stone walls across the slopes for cover.
    ModelMesh& walls = level.NewMesh("slopewalls");
    const float segments[][4] = {{-520, 380, -330, 520}, {330, -520, 520, -380}, {-560, -300, -420, -470},
                                 {420, 470, 560, 300},   {-330, 700, -110, 720}, {110, -720, 330, -700},
                                 {-900, 0, -760, 150},   {760, -150, 900, 0}};
    for (auto& s : segments) AddWall(level, walls, s[0], s[1], s[2], s[3], 50, 20, stone, 70);
    // Trees at the foot of the hill.
    ModelMesh& trees = level.NewMesh("trees");
    TreeStyle tree{14, 200, 70, 90, 0, 7};
    int leaves = level.Material("grass.jpg");
    for (int i = 0; i < 14; ++i) {
        float a = i * 0.4488f + 0.2f, r = 1020 + 120 * HashUnit(112, i);
        float x = std::cos(a) * r, z = std::sin(a) * r;
        if (std::fabs(x) < 320) continue;
        AddTree(level, trees, x, z, tree, wood, leaves, 1200 + i);
    }
    level.Light(V(0, HILL_TOP + 260, 0), V(1.0f, 0.95f, 0.85f), 1000);
    for (int i = 0; i < 4; ++i)
        level.Light(V(std::cos(i * 1.57f) * 800, 220, std::sin(i * 1.57f) * 800), V(1.0f, 0.9f, 0.8f), 900);
    level.PlanGrid(240, 38);
    return level;
}

LevelDesign BuildGhettoville() {
    LevelDesign level(800, [](float, float) { return 0.0f; });
    level.blueBase = V(0, 0, 680);
    level.redBase = V(0, 0, -680);
    int asphalt = level.Material("asphalt.jpg"), sidewalk = level.Material("sidewalk.jpg");
    int brick = level.Material("brick.jpg"), concrete = level.Material("concrete.jpg"),
        facade = level.Material("facade.jpg");
    int metal = level.Material("metal.jpg"), roof = level.Material("roof.jpg"), wall = level.Material("wall.jpg");
    const float streets[3] = {-450, 0, 450};
    auto onStreet = [&](float x, float z) {
        for (float s : streets)
            if (std::fabs(x - s) < 80 || std::fabs(z - s) < 80) return true;
        return false;
    };
    AddTerrain(level, 4, 8, 160, [&](float x, float z) { return onStreet(x, z) ? asphalt : sidewalk; });
    AddPerimeter(level, 160, wall, 96);
    AddBasePads(level, level.Material("bluebase.jpg"), level.Material("redbase.jpg"));

    // Buildings fill the blocks between the streets, except the two squares of the bases.
    const float blocks[4][2] = {{-800, -530}, {-370, -80}, {80, 370}, {530, 800}};
    int index = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            bool square = (j == 0 || j == 3) && (i == 1 || i == 2);
            if (square) continue;
            float x0 = blocks[i][0] + 30, x1 = blocks[i][1] - 30, z0 = blocks[j][0] + 30, z1 = blocks[j][1] - 30;
            if (i == 0) x0 = -830;
            if (i == 3) x1 = 830;
            if (j == 0) z0 = -830;
            if (j == 3) z1 = 830;
            float height = 170 + 230 * HashUnit(131, static_cast<uint32_t>(index));
            ModelMesh& mesh = level.NewMesh("building" + std::to_string(index));
            MeshBuilder b(mesh);
            b.SetUvScale(170);
            b.Box(V(x0, -10, z0), V(x1, height, z1), facade, true, 4 | 8);
            b.SetUvScale(128);
            b.Face({V(x0, height, z0), V(x1, height, z0), V(x1, height, z1), V(x0, height, z1)}, V(0, 1, 0), roof);
            b.Box(V(x0 - 2, height, z0 - 2), V(x1 + 2, height + 14, z1 + 2), concrete, true, 4);
            level.BlockBox(x0, z0, x1, z1);
            ++index;
        }
    // The base squares get low brick walls for cover.
    ModelMesh& squares = level.NewMesh("squares");
    for (int side = -1; side <= 1; side += 2) {
        float zc = side * 660;
        AddWall(level, squares, -250, zc - side * 120, -120, zc - side * 120, 50, 16, brick);
        AddWall(level, squares, 120, zc - side * 120, 250, zc - side * 120, 50, 16, brick);
    }
    // Parked cars and skips in the streets.
    ModelMesh& cars = level.NewMesh("cars");
    const float carSpots[][3] = {{-450, -250, 1.57f}, {-450, 220, 1.57f}, {450, -180, 1.57f}, {450, 260, 1.57f},
                                 {-250, 0, 0},        {240, 0, 0},        {-650, -450, 0},    {650, 450, 0},
                                 {-62, -300, 1.57f},  {62, 300, 1.57f}};
    for (auto& c : carSpots) {
        MeshBuilder b(cars);
        b.SetUvScale(60);
        b.TurnedBox(V(c[0], 18, c[1]), V(55, 23, 24), c[2], metal, 4);
        b.TurnedBox(V(c[0] - 6 * std::cos(c[2]), 52, c[1] - 6 * std::sin(c[2])), V(30, 11, 21), c[2], concrete, 4);
        Obstacle o;
        o.cx = c[0];
        o.cz = c[1];
        o.halfX = 55;
        o.halfZ = 24;
        o.angle = c[2];
        o.bottom = -5;
        o.top = 63;
        level.Block(o);
    }
    ModelMesh& skips = level.NewMesh("skips");
    AddCrate(level, skips, -600, 0, 50, 0.2f, metal);
    AddCrate(level, skips, 600, 0, 50, 1.2f, metal);
    AddCrate(level, skips, -300, -450, 44, 0.5f, metal);
    AddCrate(level, skips, 300, 450, 44, 0.9f, metal);
    for (float x : streets)
        for (float z : {-450.0f, 450.0f}) level.Light(V(x, 180, z), V(1.0f, 0.85f, 0.6f), 600);
    level.PlanGrid(150, 36);
    return level;
}

LevelDesign BuildArena(int arena) {
    switch (arena) {
        case 0: return BuildBunkerHill();
        case 1: return BuildGloomyWoods();
        case 2: return BuildIrishForest();
        case 3: return BuildHilltopVillage();
        default: return BuildGhettoville();
    }
}

}  // namespace content
