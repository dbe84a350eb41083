#include "tools/content/arena_common.h"

#include <algorithm>
#include <cmath>

#include "tools/content/procedural.h"

namespace content {

std::function<float(float, float)> RollingGround(uint32_t seed, float amplitude, float wavelength,
                                                 std::vector<Flat> flats, std::function<float(float, float)> base) {
    return [=](float x, float z) {
        float h = base ? base(x, z) : 0.0f;
        float n = Fbm(x / wavelength + 64, z / wavelength + 64, 1 << 20, 3, seed) - 0.5f;
        h += n * 2 * amplitude;
        for (const Flat& f : flats) {
            float d = std::hypot(x - f.x, z - f.z);
            float t = std::clamp((d - f.radius) / (f.radius * 0.8f), 0.0f, 1.0f);
            t = t * t * (3 - 2 * t);
            h = f.height + (h - f.height) * t;
        }
        return h;
    };
}

void AddTerrain(LevelDesign& level, int chunks, int cellsPerChunk, float uvScale,
                const std::function<int(float, float)>& material) {
    float extent = level.halfSize + 150;
    float step = 2 * extent / chunks;
    for (int j = 0; j < chunks; ++j)
        for (int i = 0; i < chunks; ++i) {
            ModelMesh& mesh = level.NewMesh("ground" + std::to_string(j * chunks + i));
            MeshBuilder b(mesh);
            b.SetUvScale(uvScale);
            float x0 = -extent + i * step, z0 = -extent + j * step;
            b.HeightField(x0, z0, x0 + step, z0 + step, cellsPerChunk, cellsPerChunk, level.ground, material);
        }
}

void AddPerimeter(LevelDesign& level, float height, int material, float uvScale) {
    float e = level.halfSize + 40, t = 20;
    for (int side = 0; side < 4; ++side) {
        ModelMesh& mesh = level.NewMesh("fence" + std::to_string(side));
        MeshBuilder b(mesh);
        b.SetUvScale(uvScale);
        // Long sides run along x (side 0, 1) or z (side 2, 3); each wall is a slab standing
        // low enough into the ground to meet it everywhere.
        float low = -200, top = height;
        int segments = 8;
        for (int s = 0; s < segments; ++s) {
            float a0 = -e + 2 * e * s / segments, a1 = -e + 2 * e * (s + 1) / segments;
            float mid = (a0 + a1) / 2;
            Vector3 mn, mx;
            if (side < 2) {
                float z = side == 0 ? -e : e;
                float g = std::max(level.ground(mid, z), std::max(level.ground(a0, z), level.ground(a1, z)));
                mn = V(a0, low, side == 0 ? z - t : z);
                mx = V(a1, g + top, side == 0 ? z : z + t);
                b.Box(mn, mx, material, true, (side == 0 ? 16 : 32) | 4);
            } else {
                float x = side == 2 ? -e : e;
                float g = std::max(level.ground(x, mid), std::max(level.ground(x, a0), level.ground(x, a1)));
                mn = V(side == 2 ? x - t : x, low, a0);
                mx = V(side == 2 ? x : x + t, g + top, a1);
                b.Box(mn, mx, material, true, (side == 2 ? 1 : 2) | 4);
            }
        }
    }
}

void AddBasePads(LevelDesign& level, int blueMaterial, int redMaterial, float size) {
    ModelMesh& mesh = level.NewMesh("bases");
    MeshBuilder b(mesh);
    for (int team = 0; team < 2; ++team) {
        Vector3 c = team == 0 ? level.blueBase : level.redBase;
        float y = level.ground(c.x, c.z) + 0.5f;
        float h = size / 2;
        b.FaceUv({V(c.x - h, y, c.z - h), V(c.x + h, y, c.z - h), V(c.x + h, y, c.z + h), V(c.x - h, y, c.z + h)},
                 {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, V(0, 1, 0), team == 0 ? blueMaterial : redMaterial);
    }
}

void AddTree(LevelDesign& level, ModelMesh& mesh, float x, float z, const TreeStyle& s, int bark, int leaves,
             uint32_t seed) {
    MeshBuilder b(mesh);
    b.SetUvScale(64);
    float g = level.ground(x, z);
    float lean = (HashUnit(seed, 1) - 0.5f) * 0.2f;
    float turn = HashUnit(seed, 2) * 6.28f;
    float height = s.trunkHeight * (0.85f + 0.3f * HashUnit(seed, 3));
    // The trunk reaches a little into the ground so that slopes never show a gap.
    b.Prism(V(x, g - 15, z), s.trunkRadius * 1.25f, s.trunkRadius * 0.55f, height + 15, s.sides, bark, false, turn);
    level.BlockCircle(x, z, s.trunkRadius * 1.25f, g - 15, g + height);
    if (s.crowns == 0) {
        b.SetUvScale(200);
        b.Ellipsoid(V(x + lean * 40, g + height, z), V(s.crownRadius, s.crownHeight, s.crownRadius), 5, s.sides + 2,
                    leaves);
        b.Ellipsoid(V(x + s.crownRadius * 0.5f, g + height - s.crownHeight * 0.3f, z - s.crownRadius * 0.3f),
                    V(s.crownRadius * 0.6f, s.crownHeight * 0.6f, s.crownRadius * 0.6f), 4, s.sides, leaves);
        return;
    }
    for (int k = 0; k < s.crowns; ++k) {
        float base = g + height * (0.4f + 0.25f * k);
        float r = s.crownRadius * (1.0f - 0.22f * k) * (0.9f + 0.2f * HashUnit(seed, 4 + k));
        b.Cone(V(x, base, z), r, s.crownHeight, s.sides, leaves, true);
    }
}

void AddCrate(LevelDesign& level, ModelMesh& mesh, float x, float z, float size, float angle, int material) {
    MeshBuilder b(mesh);
    b.SetUvScale(size);
    float g = level.ground(x, z);
    b.TurnedBox(V(x, g + size / 2 - 10, z), V(size / 2, size / 2 + 10, size / 2), angle, material, 4);
    Obstacle o;
    o.cx = x;
    o.cz = z;
    o.halfX = o.halfZ = size / 2;
    o.angle = angle;
    o.bottom = g - 10;
    o.top = g + size;
    level.Block(o);
}

void AddWall(LevelDesign& level, ModelMesh& mesh, float x0, float z0, float x1, float z1, float height, float thickness,
             int material, float uvScale) {
    MeshBuilder b(mesh);
    b.SetUvScale(uvScale);
    float cx = (x0 + x1) / 2, cz = (z0 + z1) / 2;
    float len = std::hypot(x1 - x0, z1 - z0);
    float angle = std::atan2(z1 - z0, x1 - x0);
    float g = std::min({level.ground(x0, z0), level.ground(x1, z1), level.ground(cx, cz)});
    float top = std::max({level.ground(x0, z0), level.ground(x1, z1), level.ground(cx, cz)}) + height;
    b.TurnedBox(V(cx, (g - 20 + top) / 2, cz), V(len / 2, (top - g + 20) / 2, thickness / 2), angle, material, 4);
    Obstacle o;
    o.cx = cx;
    o.cz = cz;
    o.halfX = len / 2;
    o.halfZ = thickness / 2;
    o.angle = angle;
    o.bottom = g - 20;
    o.top = top;
    level.Block(o);
}

}  // namespace content
