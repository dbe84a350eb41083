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

namespace {

// A spine from `base` rising `height`, bending toward `lean` (a horizontal offset reached at
// the top) ever more with height.
std::vector<Vector3> BentSpine(const Vector3& base, float height, const Vector3& lean, int segments) {
    std::vector<Vector3> spine;
    for (int k = 0; k <= segments; ++k) {
        float t = static_cast<float>(k) / segments;
        spine.push_back(base + V(lean.x * t * t, height * t, lean.z * t * t));
    }
    return spine;
}

// A fir's tier: a drooping skirt of branch tips (a star-shaped rim) round the trunk, with a
// flatter underside, so the tiers read as layered boughs rather than one cone.
void FirTier(MeshBuilder& b, const Vector3& centre, float radius, float height, int tips, float turn, int leaves,
             uint32_t seed, bool underside) {
    Vector3 tip = centre + V(0, height, 0);
    Vector3 under = centre + V(0, height * 0.3f, 0);
    int n = tips * 2;
    std::vector<Vector3> rim;
    for (int i = 0; i < n; ++i) {
        float a = turn + 2 * 3.14159265f * i / n;
        float r = (i % 2 ? 0.68f : 1.0f) * radius * (0.9f + 0.2f * HashUnit(seed, static_cast<uint32_t>(i)));
        float droop = i % 2 ? height * 0.08f : -height * 0.12f;
        rim.push_back(centre + V(std::cos(a) * r, droop, std::sin(a) * r));
    }
    for (int i = 0; i < n; ++i) {
        const Vector3& p0 = rim[i];
        const Vector3& p1 = rim[(i + 1) % n];
        float u0 = 2.0f * i / n, u1 = 2.0f * (i + 1) / n;
        Vector3 mid = (p0 + p1) * 0.5f;
        Vector3 out = Normalized(V(mid.x - centre.x, radius / std::max(height, 1.0f), mid.z - centre.z));
        b.FaceUv({p0, p1, tip}, {{u0, 1}, {u1, 1}, {(u0 + u1) / 2, 0}}, out, leaves);
        if (underside) b.FaceUv({p1, p0, under}, {{u1, 1}, {u0, 1}, {(u0 + u1) / 2, 0.6f}}, V(0, -1, 0), leaves);
    }
}

}  // namespace

void AddTree(LevelDesign& level, ModelMesh& mesh, float x, float z, const TreeStyle& s, int bark, int leaves,
             uint32_t seed) {
    MeshBuilder b(mesh);
    b.SetUvScale(s.trunkRadius * 6);
    float g = level.ground(x, z);
    float turn = HashUnit(seed, 2) * 6.28f;
    float height = s.trunkHeight * (0.85f + 0.3f * HashUnit(seed, 3));
    float leanAngle = HashUnit(seed, 1) * 6.28f;
    Vector3 lean = V(std::cos(leanAngle), 0, std::sin(leanAngle)) * (s.trunkRadius * (0.4f + 0.8f * HashUnit(seed, 5)));
    // The trunk reaches a little into the ground so that slopes never show a gap; it flares at
    // the foot and bends a little, in rings so that the bark's grain runs unbroken. Firs are
    // many, so they take fewer rings and sides.
    const int rings = s.crowns == 0 ? 3 : 2;
    std::vector<Vector3> spine = BentSpine(V(x, g - 15, z), height + 15, lean, rings);
    std::vector<float> radii;
    for (int k = 0; k <= rings; ++k) {
        float t = static_cast<float>(k) / rings;
        radii.push_back(s.trunkRadius * (1.35f - 0.8f * t + (k == 0 ? 0.15f : 0.0f)));
    }
    b.Tube(spine, radii, s.crowns == 0 ? std::min(s.sides, 8) : 5, bark, 2, turn);
    // The obstacle covers the flared foot, so no path runs over its slope.
    level.BlockCircle(x, z, s.trunkRadius * 1.55f, g - 15, g + height);
    Vector3 top = spine.back();

    if (s.crowns == 0) {
        // A broad crown: boughs leave the upper trunk and carry clumps of leaves, with one
        // clump over the top, so the crown is uneven and branches show beneath it.
        int boughs = 3;
        std::vector<Vector3> clumps = {top + V(0, s.crownHeight * 0.25f, 0)};
        for (int k = 0; k < boughs; ++k) {
            float a = turn + 6.28f * k / boughs + (HashUnit(seed, 10 + k) - 0.5f) * 0.8f;
            float t = 0.62f + 0.25f * HashUnit(seed, 20 + k);
            Vector3 from = spine[0] + (top - spine[0]) * t;
            float reach = s.crownRadius * (0.55f + 0.25f * HashUnit(seed, 30 + k));
            Vector3 to = from + V(std::cos(a) * reach, s.crownHeight * (0.35f + 0.3f * HashUnit(seed, 40 + k)),
                                  std::sin(a) * reach);
            Vector3 knee = from + (to - from) * 0.5f + V(0, s.crownHeight * 0.12f, 0);
            b.Tube({from, knee, to}, {s.trunkRadius * 0.45f, s.trunkRadius * 0.3f, s.trunkRadius * 0.15f}, 3, bark, 1);
            clumps.push_back(to);
        }
        b.SetUvScale(200);
        for (size_t k = 0; k < clumps.size(); ++k) {
            float size = (k == 0 ? 0.62f : 0.5f) * (0.85f + 0.3f * HashUnit(seed, 50 + static_cast<uint32_t>(k)));
            b.Ellipsoid(clumps[k], V(s.crownRadius * size, s.crownHeight * size * 1.1f, s.crownRadius * size),
                        k == 0 ? 4 : 3, k == 0 ? 8 : 6, leaves);
        }
        return;
    }
    // A fir: tiers of boughs from low on the trunk to a pointed top, smaller as they rise.
    int tiers = 1 + s.crowns;
    b.SetUvScale(200);
    for (int k = 0; k < tiers; ++k) {
        float t = static_cast<float>(k) / tiers;
        // The lowest boughs hang well above a walker's head even where the ground rises.
        float base = 0.42f + 0.58f * t;
        Vector3 centre = spine[0] + (top - spine[0]) * base;
        float r = s.crownRadius * (1.0f - 0.7f * t) * (0.9f + 0.2f * HashUnit(seed, 4 + k));
        float tierHeight = s.crownHeight * (k + 1 == tiers ? 0.9f : 0.55f);
        FirTier(b, centre, r, tierHeight, 5, turn + k * 0.9f, leaves, seed * 7 + k, k == 0);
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
