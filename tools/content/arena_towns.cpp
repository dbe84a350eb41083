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

// One storey of the facade texture: the picture holds two storeys of two window bays.
constexpr float STOREY = 85.0f;

// A wall from p0 to p1 (seen from outside, p0 on the left) between heights y0 and y1. The
// texture starts at the wall's own corner and the width holds a whole number of bays, so no
// window folds round a corner; storeys count from the ground.
void FacadeWall(MeshBuilder& b, const Vector3& p0, const Vector3& p1, float y0, float y1, int material) {
    float width = std::hypot(p1.x - p0.x, p1.z - p0.z);
    float bays = std::max(1.0f, std::round(width / STOREY));
    float u1 = bays / 2;
    auto v = [](float y) { return -y / (2 * STOREY); };
    Vector3 out = V(p1.z - p0.z, 0, -(p1.x - p0.x));
    b.FaceUv({V(p0.x, y0, p0.z), V(p1.x, y0, p1.z), V(p1.x, y1, p1.z), V(p0.x, y1, p0.z)},
             {{0, v(y0)}, {u1, v(y0)}, {u1, v(y1)}, {0, v(y1)}}, out, material);
}

// A block of x0..x1, z0..z1 rising from below the ground to `top`, its four walls faced by
// FacadeWall, a flat roof and a parapet.
void FacadeBlock(MeshBuilder& b, float x0, float z0, float x1, float z1, float bottom, float top, int facade, int roof,
                 int parapet) {
    // Corners counter-clockwise seen from above in the engine's axes, each wall facing out.
    const Vector3 c[4] = {V(x0, 0, z0), V(x0, 0, z1), V(x1, 0, z1), V(x1, 0, z0)};
    for (int k = 0; k < 4; ++k) {
        Vector3 a = c[k], d = c[(k + 1) % 4];
        // The outward side of the wall: away from the block's centre.
        Vector3 mid = (a + d) * 0.5f, centre = V((x0 + x1) / 2, 0, (z0 + z1) / 2);
        Vector3 out = mid - centre;
        Vector3 n = V(d.z - a.z, 0, -(d.x - a.x));
        if (Dot(n, out) < 0) std::swap(a, d);
        FacadeWall(b, a, d, bottom, top, facade);
    }
    b.SetUvScale(128);
    b.Face({V(x0, top, z0), V(x1, top, z0), V(x1, top, z1), V(x0, top, z1)}, V(0, 1, 0), roof);
    b.Box(V(x0 - 2, top, z0 - 2), V(x1 + 2, top + 12, z1 + 2), parapet, true, 4);
}

// A parked car along +x turned by `angle`: a body with bonnet and boot, a glass house,
// bumpers and four wheels, about 110 x 48 x 50.
void AddCar(MeshBuilder& b, float cx, float cz, float angle, int body, int glass, int tyre) {
    ModelMesh& mesh = b.Mesh();
    size_t first = mesh.positions.size();
    // Side profile (x along the car, y up), extruded across its width.
    const std::vector<float> shell = {-55, 10, 55, 10, 56, 22, 52, 30, 22, 33, -30, 33, -52, 31, -56, 22};
    b.Extrude(shell, -24, 24, body);
    const std::vector<float> cabin = {-30, 33, 22, 33, 12, 52, -22, 52};
    b.Extrude(cabin, -21, 21, glass);
    b.SetUvScale(40);
    b.Box(V(-58, 11, -23), V(-55, 19, 23), tyre);
    b.Box(V(55, 11, -23), V(58, 19, 23), tyre);
    for (float wx : {-34.0f, 34.0f})
        for (float wz : {-26.0f, 21.0f}) {
            std::vector<float> wheel;
            for (int i = 0; i < 8; ++i) {
                float a = 6.2831853f * i / 8;
                wheel.push_back(wx + std::cos(a) * 11);
                wheel.push_back(11 + std::sin(a) * 11);
            }
            b.Extrude(wheel, wz, wz + 5, tyre);
        }
    float ca = std::cos(angle), sa = std::sin(angle);
    for (size_t i = first; i < mesh.positions.size(); ++i) {
        Vector3 p = mesh.positions[i];
        mesh.positions[i] = V(cx + p.x * ca - p.z * sa, p.y, cz + p.x * sa + p.z * ca);
    }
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
    int dryGrass = level.Material("grass2.jpg");
    AddTerrain(level, 6, 8, 220, [&](float x, float z) {
        bool road = std::fabs(x) < 70 || std::hypot(x, z) < PLATEAU - 40;
        if (road) return path;
        return Fbm(x / 800 + 2, z / 800 + 2, 1 << 20, 3, 23) > 0.56f ? dryGrass : grass;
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
    int bark = level.Material("bark.jpg"), leaves = level.Material("leaves.jpg");
    for (int i = 0; i < 14; ++i) {
        float a = i * 0.4488f + 0.2f, r = 1020 + 120 * HashUnit(112, i);
        float x = std::cos(a) * r, z = std::sin(a) * r;
        if (std::fabs(x) < 320) continue;
        AddTree(level, trees, x, z, tree, bark, leaves, 1200 + i);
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
    int redFacade = level.Material("facade2.jpg");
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
            // Whole storeys, a front that some blocks set back higher up, a lower wing on
            // others, and roof furniture: no two blocks alike.
            uint32_t id = static_cast<uint32_t>(index);
            int storeys = 2 + static_cast<int>(HashUnit(131, id) * 3.99f);
            int material = HashUnit(132, id) > 0.5f ? facade : redFacade;
            ModelMesh& mesh = level.NewMesh("building" + std::to_string(index));
            MeshBuilder b(mesh);
            float top = storeys * STOREY;
            float pick = HashUnit(133, id);
            if (pick < 0.35f) {
                // A wing of one storey fewer along the longer side.
                bool alongX = x1 - x0 >= z1 - z0;
                float split = alongX ? x0 + (x1 - x0) * 0.55f : z0 + (z1 - z0) * 0.55f;
                float low = std::max(1, storeys - 1) * STOREY;
                if (alongX) {
                    FacadeBlock(b, x0, z0, split, z1, -10, top, material, roof, concrete);
                    FacadeBlock(b, split - 1, z0 + 20, x1, z1 - 20, -10, low, material, roof, concrete);
                } else {
                    FacadeBlock(b, x0, z0, x1, split, -10, top, material, roof, concrete);
                    FacadeBlock(b, x0 + 20, split - 1, x1 - 20, z1, -10, low, material, roof, concrete);
                }
            } else if (pick < 0.7f) {
                // A set-back top storey.
                FacadeBlock(b, x0, z0, x1, z1, -10, top, material, roof, concrete);
                FacadeBlock(b, x0 + 45, z0 + 45, x1 - 45, z1 - 45, top, top + STOREY, material, roof, concrete);
                top += STOREY;
            } else {
                FacadeBlock(b, x0, z0, x1, z1, -10, top, material, roof, concrete);
            }
            // Roof furniture: a stair house and a water tank on legs.
            float rx = x0 + (x1 - x0) * (0.25f + 0.2f * HashUnit(134, id)),
                  rz = z0 + (z1 - z0) * (0.3f + 0.3f * HashUnit(135, id));
            b.SetUvScale(64);
            if (pick >= 0.35f) {
                b.Box(V(rx - 20, top, rz - 16), V(rx + 20, top + 34, rz + 16), concrete, true, 4);
                float tx = x1 - (x1 - x0) * 0.25f, tz = z1 - (z1 - z0) * 0.3f;
                for (float lx : {-10.0f, 10.0f})
                    for (float lz : {-10.0f, 10.0f})
                        b.Box(V(tx + lx - 1.5f, top, tz + lz - 1.5f), V(tx + lx + 1.5f, top + 20, tz + lz + 1.5f),
                              metal, true, 4);
                b.Prism(V(tx, top + 20, tz), 16, 16, 26, 8, metal, true);
                b.Cone(V(tx, top + 46, tz), 17, 8, 8, metal, false);
            }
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
        AddCar(b, c[0], c[1], c[2], metal, roof, asphalt);
        Obstacle o;
        o.cx = c[0];
        o.cz = c[1];
        o.halfX = 56;
        o.halfZ = 26;
        o.angle = c[2];
        o.bottom = -5;
        o.top = 52;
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
