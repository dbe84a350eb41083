// Bunker Hill: rolling grass between bunkers of two levels: a deck on pillars reached by a
// ramp, with parapets above and low walls below.
#include <algorithm>
#include <cmath>

#include "tools/content/arena_common.h"
#include "tools/content/arenas.h"
#include "tools/content/procedural.h"

namespace content {

namespace {

struct Bunker {
    float x, z;
    int rampSide;  // 0 +x, 1 -x, 2 +z, 3 -z
};

constexpr float BUNKER_HALF = 100;
constexpr float DECK_BOTTOM = 80, DECK_TOP = 92;
constexpr float RAMP_LENGTH = 210, RAMP_HALF_WIDTH = 40;

void AddBunker(LevelDesign& level, const Bunker& bk, int index, int concrete, int bunkerMat, int wood) {
    ModelMesh& mesh = level.NewMesh("bunker" + std::to_string(index));
    MeshBuilder b(mesh);
    b.SetUvScale(100);
    float g = level.ground(bk.x, bk.z);
    float h = BUNKER_HALF;
    // Pillars.
    for (int k = 0; k < 4; ++k) {
        float px = bk.x + (k & 1 ? h - 14 : -h + 14), pz = bk.z + (k & 2 ? h - 14 : -h + 14);
        b.Box(V(px - 14, g - 10, pz - 14), V(px + 14, g + DECK_BOTTOM, pz + 14), bunkerMat, true, 4 | 8);
        level.BlockBox(px - 14, pz - 14, px + 14, pz + 14, g - 10, g + DECK_BOTTOM);
    }
    // The deck.
    b.Box(V(bk.x - h, g + DECK_BOTTOM, bk.z - h), V(bk.x + h, g + DECK_TOP, bk.z + h), concrete);
    level.BlockBox(bk.x - h, bk.z - h, bk.x + h, bk.z + h, g + DECK_BOTTOM, g + DECK_TOP);
    // Parapets on three sides of the deck, each with a gap in the middle.
    for (int side = 0; side < 4; ++side) {
        if (side == bk.rampSide) continue;
        for (int half = 0; half < 2; ++half) {
            float a0 = half ? 25 : -h, a1 = half ? h : -25;
            Vector3 mn, mx;
            float top = g + DECK_TOP + 32;
            switch (side) {
                case 0:
                    mn = V(bk.x + h - 10, g + DECK_TOP, bk.z + a0);
                    mx = V(bk.x + h, top, bk.z + a1);
                    break;
                case 1:
                    mn = V(bk.x - h, g + DECK_TOP, bk.z + a0);
                    mx = V(bk.x - h + 10, top, bk.z + a1);
                    break;
                case 2:
                    mn = V(bk.x + a0, g + DECK_TOP, bk.z + h - 10);
                    mx = V(bk.x + a1, top, bk.z + h);
                    break;
                default:
                    mn = V(bk.x + a0, g + DECK_TOP, bk.z - h);
                    mx = V(bk.x + a1, top, bk.z - h + 10);
                    break;
            }
            b.Box(mn, mx, bunkerMat, true, 4);
            level.BlockBox(mn.x, mn.z, mx.x, mx.z, mn.y, mx.y);
        }
    }
    // The ramp up to the deck, outside the footprint on its side.
    Vector3 rmn, rmx;
    int dir = 0;
    switch (bk.rampSide) {
        case 0:
            rmn = V(bk.x + h, g, bk.z - RAMP_HALF_WIDTH);
            rmx = V(bk.x + h + RAMP_LENGTH, g, bk.z + RAMP_HALF_WIDTH);
            dir = 1;
            break;
        case 1:
            rmn = V(bk.x - h - RAMP_LENGTH, g, bk.z - RAMP_HALF_WIDTH);
            rmx = V(bk.x - h, g, bk.z + RAMP_HALF_WIDTH);
            dir = 0;
            break;
        case 2:
            rmn = V(bk.x - RAMP_HALF_WIDTH, g, bk.z + h);
            rmx = V(bk.x + RAMP_HALF_WIDTH, g, bk.z + h + RAMP_LENGTH);
            dir = 3;
            break;
        default:
            rmn = V(bk.x - RAMP_HALF_WIDTH, g, bk.z - h - RAMP_LENGTH);
            rmx = V(bk.x + RAMP_HALF_WIDTH, g, bk.z - h);
            dir = 2;
            break;
    }
    rmn.y = g - 2;
    b.SetUvScale(60);
    b.Ramp(rmn, rmx, g + DECK_TOP, dir, wood);
    level.BlockBox(rmn.x, rmn.z, rmx.x, rmx.z, g - 2, g + DECK_TOP);
    // Low walls under the deck.
    b.SetUvScale(100);
    bool alongX = bk.rampSide >= 2;
    for (int k = -1; k <= 1; k += 2) {
        Vector3 mn = alongX ? V(bk.x - 45, g - 10, bk.z + k * 35 - 6) : V(bk.x + k * 35 - 6, g - 10, bk.z - 45);
        Vector3 mx = alongX ? V(bk.x + 45, g + 42, bk.z + k * 35 + 6) : V(bk.x + k * 35 + 6, g + 42, bk.z + 45);
        b.Box(mn, mx, bunkerMat, true, 4);
        level.BlockBox(mn.x, mn.z, mx.x, mx.z, mn.y, mx.y);
    }

    // The bots' way up: from the foot of the ramp to its top, onto the deck.
    float fx = bk.x, fz = bk.z, tx = bk.x, tz = bk.z;
    float foot = h + RAMP_LENGTH + 45, top = h - 30;
    switch (bk.rampSide) {
        case 0:
            fx += foot;
            tx += top;
            break;
        case 1:
            fx -= foot;
            tx -= top;
            break;
        case 2:
            fz += foot;
            tz += top;
            break;
        default:
            fz -= foot;
            tz -= top;
            break;
    }
    int footNode = level.Node(fx, fz, level.ground(fx, fz));
    int topNode = level.Node(tx, tz, g + DECK_TOP);
    int centre = level.Node(bk.x, bk.z, g + DECK_TOP);
    level.Edge(footNode, topNode);
    level.Edge(topNode, centre);
}

}  // namespace

LevelDesign BuildBunkerHill() {
    const std::vector<Bunker> bunkers = {
        {-520, -430, 2}, {520, -430, 2}, {-520, 430, 3}, {520, 430, 3}, {0, 0, 0}, {-860, 60, 3}, {860, -60, 2},
    };
    std::vector<Flat> flats = {{0, 950, 230, 0}, {0, -950, 230, 0}};
    for (const Bunker& bk : bunkers) flats.push_back({bk.x, bk.z, 390, 0});
    LevelDesign level(1150, RollingGround(101, 28, 520, flats));
    level.blueBase = V(0, 0, 950);
    level.redBase = V(0, 0, -950);

    int grass = level.Material("grass.jpg"), dirt = level.Material("dirt.jpg"), dryGrass = level.Material("grass2.jpg");
    int concrete = level.Material("concrete.jpg"), bunkerMat = level.Material("bunker.jpg");
    int metal = level.Material("metal.jpg"), wood = level.Material("wood.jpg"), wall = level.Material("wall.jpg");
    AddTerrain(level, 6, 7, 220, [&](float x, float z) {
        // Dirt patches, and wide swathes of drier grass that break the grass's repeat.
        if (Fbm(x / 700 + 10, z / 700 + 10, 1 << 20, 3, 7) > 0.62f) return dirt;
        return Fbm(x / 900 + 4, z / 900 + 4, 1 << 20, 3, 17) > 0.55f ? dryGrass : grass;
    });
    AddPerimeter(level, 110, wall);
    AddBasePads(level, level.Material("bluebase.jpg"), level.Material("redbase.jpg"));
    for (size_t i = 0; i < bunkers.size(); ++i)
        AddBunker(level, bunkers[i], static_cast<int>(i), concrete, bunkerMat, wood);

    // Crates and sheet-metal barriers between the bunkers.
    ModelMesh& cover = level.NewMesh("cover");
    const float crates[][3] = {{-250, -700, 0.3f}, {260, -690, 1.1f}, {-280, 690, 0.7f}, {240, 720, 0.2f},
                               {-760, -560, 0.5f}, {760, 560, 0.9f},  {-300, 0, 0.4f},   {250, -250, 1.3f},
                               {-60, 520, 0.6f},   {80, -540, 0.1f}};
    for (auto& c : crates) AddCrate(level, cover, c[0], c[1], 56, c[2], wood);
    ModelMesh& barriers = level.NewMesh("barriers");
    AddWall(level, barriers, -900, -800, -700, -820, 55, 8, metal);
    AddWall(level, barriers, 700, 820, 900, 800, 55, 8, metal);
    AddWall(level, barriers, -160, -260, 40, -300, 55, 8, metal);
    AddWall(level, barriers, -40, 300, 160, 260, 55, 8, metal);
    AddWall(level, barriers, -1000, 350, -1000, 550, 55, 8, metal);
    AddWall(level, barriers, 1000, -550, 1000, -350, 55, 8, metal);

    for (int i = 0; i < 6; ++i) {
        float a = i * 1.0472f;
        level.Light(V(std::cos(a) * 700, 260, std::sin(a) * 700), V(1.0f, 0.95f, 0.85f), 900);
    }

    level.PlanGrid(230, 38);
    // The open slopes give the defenders long sight lines: a team hit out rises again farther
    // from its flag, or carriers seldom get away from it.
    level.spawnOffFlag = 400;
    level.spawnNear = 900;
    // Join each bunker's ramp foot (the first of the three nodes each bunker added before the
    // grid) to the ground graph.
    for (size_t k = 0; k < bunkers.size(); ++k) {
        int foot = static_cast<int>(3 * k);
        const Vector3& f = level.Nodes()[foot];
        // The two nearest grid nodes that can be walked to in a straight line.
        int joined = 0;
        std::vector<std::pair<float, int>> near;
        for (size_t n = 3 * bunkers.size(); n < level.Nodes().size(); ++n)
            near.push_back({std::hypot(level.Nodes()[n].x - f.x, level.Nodes()[n].z - f.z), static_cast<int>(n)});
        std::sort(near.begin(), near.end());
        for (auto& [d, n] : near) {
            if (joined == 2 || d > 400) break;
            if (level.SegmentClear(f.x, f.z, level.Nodes()[n].x, level.Nodes()[n].z, 30)) {
                level.Edge(foot, n);
                ++joined;
            }
        }
    }
    return level;
}

}  // namespace content
