#include "tools/content/props.h"

#include <cmath>

#include "tools/content/mesh_builder.h"
#include "tools/content/procedural.h"
#include "tools/lib/content_manifest.h"

namespace content {

namespace {

constexpr float PI_F = 3.14159265f;

ContentModel OneMesh(const std::string& name, const std::string& material, const std::string& texture) {
    ContentModel m;
    ModelMaterial mat;
    mat.name = material;
    mat.texture = texture;
    m.materials.push_back(mat);
    m.meshes.push_back({});
    m.meshes.back().name = name;
    return m;
}

constexpr int CLOTH_COLUMNS = 8, CLOTH_ROWS = 4;
constexpr float POLE_HEIGHT = 72, CLOTH_WIDTH = 34, CLOTH_HEIGHT = 22;

}  // namespace

FlagBuild BuildFlag() {
    FlagBuild out;
    out.model = OneMesh("flag", "flag", "red.JPG");
    ModelMesh& mesh = out.model.meshes[0];
    MeshBuilder b(mesh);
    // The pole stands on the model's origin, so the flag stands on its base point; its texture
    // is the left strip of the cloth picture.
    size_t before = mesh.positions.size();
    b.Prism(V(0, 0, 0), 1.0f, 0.8f, POLE_HEIGHT, 6, 0, true);
    for (size_t i = before; i < mesh.positions.size(); ++i) {
        mesh.uvs[i].u = 0.04f;
        mesh.uvs[i].v = 1 - mesh.positions[i].y / POLE_HEIGHT;
    }
    size_t poleEnd = mesh.positions.size();
    // The cloth: a grid from the pole outward along +x, both faces, the front facing -z.
    for (int side = 0; side < 2; ++side) {
        int base = static_cast<int>(mesh.positions.size());
        for (int j = 0; j <= CLOTH_ROWS; ++j)
            for (int i = 0; i <= CLOTH_COLUMNS; ++i) {
                TexCoord t;
                t.u = 0.1f + 0.9f * i / CLOTH_COLUMNS;
                t.v = static_cast<float>(j) / CLOTH_ROWS;
                b.Vertex(V(1.0f + CLOTH_WIDTH * i / CLOTH_COLUMNS, POLE_HEIGHT - 1 - CLOTH_HEIGHT * j / CLOTH_ROWS,
                           side ? 0.05f : -0.05f),
                         t);
            }
        auto at = [&](int i, int j) { return base + j * (CLOTH_COLUMNS + 1) + i; };
        for (int j = 0; j < CLOTH_ROWS; ++j)
            for (int i = 0; i < CLOTH_COLUMNS; ++i) {
                int a = at(i, j), c1 = at(i + 1, j), c2 = at(i + 1, j + 1), d = at(i, j + 1);
                if (side == 0) {  // facing -z
                    b.Triangle(a, c2, c1, 0);
                    b.Triangle(a, d, c2, 0);
                } else {
                    b.Triangle(a, c1, c2, 0);
                    b.Triangle(a, c2, d, 0);
                }
            }
    }
    // Sixteen frames of a wave running out along the cloth.
    out.animation.vertexCount = static_cast<int>(mesh.positions.size());
    for (int f = 0; f < 16; ++f) {
        std::vector<Vector3> frame = mesh.positions;
        for (size_t i = poleEnd; i < frame.size(); ++i) {
            float d = (frame[i].x - 1.0f) / CLOTH_WIDTH;
            frame[i].z += 3.5f * d * std::sin(2 * PI_F * (f / 16.0f - d * 1.3f));
            frame[i].y -= 1.5f * d * d;
        }
        out.animation.frames.push_back(std::move(frame));
    }
    // The model stands in the pose of the first frame.
    mesh.positions = out.animation.frames[0];
    return out;
}

Picture FlagCloth(bool red) {
    Colour team = red ? Colour(0.85f, 0.1f, 0.08f) : Colour(0.1f, 0.2f, 0.85f);
    return Paint(128, 128, [&](float u, float v) {
        if (u < 0.08f) return Colour(0.8f, 0.8f, 0.78f) * (0.8f + 0.2f * v);  // the pole
        float n = 0.85f + 0.25f * Fbm(u * 8, v * 8, 8, 3, red ? 71u : 72u);
        float cu = (u - 0.1f) / 0.9f;
        float ring = std::hypot((cu - 0.5f) * 1.5f, v - 0.5f);
        Colour c = team * n;
        if (ring > 0.18f && ring < 0.26f) c = Colour(0.95f, 0.95f, 0.9f);
        if (v < 0.06f || v > 0.94f) c = Colour(0.95f, 0.95f, 0.9f);
        return c;
    });
}

ContentModel BuildPellet() {
    // A ball of 60 units: the game scales it by 0.025 to a pellet of 1.5.
    ContentModel m = OneMesh("pellet", "paint", "");
    MeshBuilder b(m.meshes[0]);
    b.Ellipsoid(V(0, 0, 0), V(60, 60, 60), 6, 10, 0);
    return m;
}

ContentModel BuildSplatPlane() {
    // A square of 200 units in the x-z plane, facing +y: the game scales it by 0.08 and lays
    // it on the surface the pellet struck.
    ContentModel m = OneMesh("splat", "splat", "");
    MeshBuilder b(m.meshes[0]);
    b.FaceUv({V(-100, 0, -100), V(100, 0, -100), V(100, 0, 100), V(-100, 0, 100)}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
             V(0, 1, 0), 0);
    return m;
}

namespace {

std::vector<float> Star(int points, float outer, float inner, float turn) {
    std::vector<float> xy;
    for (int i = 0; i < 2 * points; ++i) {
        float a = turn + PI_F * i / points;
        float r = i % 2 ? inner : outer;
        xy.push_back(std::cos(a) * r);
        xy.push_back(std::sin(a) * r);
    }
    return xy;
}

std::vector<float> Gear(int teeth, float outer, float inner) {
    std::vector<float> xy;
    for (int i = 0; i < teeth; ++i)
        for (int k = 0; k < 4; ++k) {
            float a = 2 * PI_F * (i + k * 0.25f) / teeth;
            float r = k == 1 || k == 2 ? outer : inner;
            xy.push_back(std::cos(a) * r);
            xy.push_back(std::sin(a) * r);
        }
    return xy;
}

}  // namespace

ContentModel BuildMenuIcon(const std::string& name) {
    ContentModel m = OneMesh(name, "chrome", "metal.jpg");
    MeshBuilder b(m.meshes[0]);
    const float d = 7;  // half depth
    if (name == "a-right" || name == "a-left") {
        float s = name == "a-right" ? 1.0f : -1.0f;
        std::vector<float> arrow = {-26 * s, -8, 4 * s, -8, 4 * s, -20, 28 * s, 0, 4 * s, 20, 4 * s, 8, -26 * s, 8};
        b.Extrude(arrow, -d, d, 0);
    } else if (name == "plus") {
        b.Extrude({-8, -24, 8, -24, 8, -8, 24, -8, 24, 8, 8, 8, 8, 24, -8, 24, -8, 8, -24, 8, -24, -8, -8, -8}, -d, d,
                  0);
    } else if (name == "minus") {
        b.Extrude({-24, -8, 24, -8, 24, 8, -24, 8}, -d, d, 0);
    } else if (name == "x") {
        float w = 7;
        b.Extrude({-24 + w, -24, 0, -w, 24 - w,  -24, 24,  -24 + w, w,  0, 24,  24 - w,
                   24 - w,  24,  0, w,  -24 + w, 24,  -24, 24 - w,  -w, 0, -24, -24 + w},
                  -d, d, 0);
    } else if (name == "config") {
        b.Extrude(Gear(10, 28, 21), -d, d, 0);
        b.Extrude(Star(8, 10, 9.2f, 0), -d - 3, -d, 0);  // the hub standing out in front
    } else if (name == "start") {
        b.Extrude(Star(5, 30, 13, PI_F / 2), -d, d, 0);
    } else if (name == "stats") {
        b.Box(V(-26, -24, -d), V(-10, -4, d), 0);
        b.Box(V(-8, -24, -d), V(8, 10, d), 0);
        b.Box(V(10, -24, -d), V(26, 24, d), 0);
    } else {  // research: a magnifying glass
        b.Torus(V(-5, 7, 0), 16, 4.5f, 16, 6, 0);
        std::vector<float> handle = {6, -4, 10, -8, 28, -26, 24, -30};
        b.Extrude(handle, -4.5f, 4.5f, 0);
    }
    return m;
}

// The diorama's texture in three bands: what is built (and bark) at the top, foliage in the
// middle, the ground at the bottom. Each part of the diorama takes its own band.
constexpr float BAND_BUILT[2] = {0.04f, 0.29f}, BAND_LEAVES[2] = {0.38f, 0.62f}, BAND_GROUND[2] = {0.71f, 0.96f};

Picture ArenaIconTexture(int arena) {
    static const Colour ground[5] = {Colour(0.35f, 0.5f, 0.2f), Colour(0.2f, 0.17f, 0.11f), Colour(0.25f, 0.55f, 0.18f),
                                     Colour(0.4f, 0.56f, 0.22f), Colour(0.3f, 0.3f, 0.32f)};
    static const Colour built[5] = {Colour(0.6f, 0.62f, 0.58f), Colour(0.3f, 0.22f, 0.14f), Colour(0.38f, 0.3f, 0.2f),
                                    Colour(0.85f, 0.78f, 0.65f), Colour(0.55f, 0.32f, 0.24f)};
    static const Colour leaves[5] = {Colour(0.3f, 0.45f, 0.2f), Colour(0.12f, 0.3f, 0.14f), Colour(0.2f, 0.5f, 0.16f),
                                     Colour(0.25f, 0.5f, 0.18f), Colour(0.3f, 0.45f, 0.2f)};
    return Paint(128, 128, [&](float u, float v) {
        float n = 0.85f + 0.3f * Fbm(u * 8, v * 8, 8, 3, 800u + static_cast<uint32_t>(arena));
        return (v < 1.0f / 3 ? built[arena] : v < 2.0f / 3 ? leaves[arena] : ground[arena]) * n;
    });
}

ContentModel BuildArenaIcon(int arena) {
    const char* id = Arenas()[arena].id;
    ContentModel m = OneMesh(id, "diorama", std::string(id) + ".jpg");
    ModelMesh& mesh = m.meshes[0];
    MeshBuilder b(mesh);
    // Ground slab and features, about 64 units across; every part maps onto its band.
    size_t from = mesh.positions.size();
    auto band = [&](const float(&range)[2]) {
        for (size_t i = from; i < mesh.positions.size(); ++i) {
            mesh.uvs[i].u = (mesh.positions[i].x + 32) / 64;
            mesh.uvs[i].v = range[0] + (range[1] - range[0]) * std::clamp((mesh.positions[i].z + 32) / 64, 0.0f, 1.0f);
        }
        from = mesh.positions.size();
    };
    b.Box(V(-32, -14, -32), V(32, -8, 32), 0);
    band(BAND_GROUND);
    switch (arena) {
        case 0:
            b.Box(V(-22, -8, -14), V(-4, 4, 4), 0);
            b.Box(V(-24, 4, -16), V(-2, 6, 6), 0);
            b.Box(V(6, -8, 2), V(24, 6, 20), 0);
            b.Box(V(4, 6, 0), V(26, 8, 22), 0);
            band(BAND_BUILT);
            break;
        case 1:
            for (int i = 0; i < 7; ++i) {
                float x = -22 + 44 * HashUnit(11, i), z = -22 + 44 * HashUnit(12, i);
                b.Prism(V(x, -8, z), 1.5f, 1.2f, 8, 5, 0, false);
                band(BAND_BUILT);
                b.Cone(V(x, -2, z), 6, 16, 6, 0);
                band(BAND_LEAVES);
            }
            break;
        case 2:
            b.Prism(V(0, -8, 0), 5, 3.5f, 22, 8, 0, false);
            band(BAND_BUILT);
            b.Ellipsoid(V(0, 18, 0), V(24, 12, 24), 4, 10, 0);
            band(BAND_LEAVES);
            break;
        case 3:
            b.Cone(V(0, -8, 0), 30, 16, 10, 0, false);
            band(BAND_LEAVES);
            b.Box(V(-6, 6, -5), V(6, 14, 5), 0);
            b.GableRoof(V(-6, 6, -5), V(6, 14, 5), 14, 19, true, 0, 0, 1.5f);
            band(BAND_BUILT);
            break;
        default:
            for (int i = 0; i < 6; ++i) {
                float x = -20 + (i % 3) * 20, z = -12 + (i / 3) * 24;
                float h = 10 + 22 * HashUnit(13, i);
                b.Box(V(x - 7, -8, z - 7), V(x + 7, h, z + 7), 0);
            }
            band(BAND_BUILT);
            break;
    }
    return m;
}

ContentModel BuildPackage() {
    // The game box, its cover to the front (the -z side), 24 x 32 x 6 units.
    ContentModel m = OneMesh("package", "box", "box.jpg");
    MeshBuilder b(m.meshes[0]);
    float w = 12, h = 16, d = 3;
    b.FaceUv({V(-w, -h, -d), V(w, -h, -d), V(w, h, -d), V(-w, h, -d)}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, V(0, 0, -1),
             0);
    TexCoord dark;
    dark.u = 0.03f;
    dark.v = 0.97f;
    auto plain = [&](std::vector<Vector3> c, const Vector3& n) { b.FaceUv(c, {dark, dark, dark, dark}, n, 0); };
    plain({V(-w, -h, d), V(w, -h, d), V(w, h, d), V(-w, h, d)}, V(0, 0, 1));
    plain({V(-w, -h, -d), V(-w, -h, d), V(-w, h, d), V(-w, h, -d)}, V(-1, 0, 0));
    plain({V(w, -h, -d), V(w, -h, d), V(w, h, d), V(w, h, -d)}, V(1, 0, 0));
    plain({V(-w, h, -d), V(w, h, -d), V(w, h, d), V(-w, h, d)}, V(0, 1, 0));
    plain({V(-w, -h, -d), V(w, -h, -d), V(w, -h, d), V(-w, -h, d)}, V(0, -1, 0));
    return m;
}

ContentModel BuildBrenwickLogo() {
    // A star inside a ring, standing on the floor plate at the origin, about 60 units high.
    ContentModel m = OneMesh("brenwick", "logo", "logo.jpg");
    MeshBuilder b(m.meshes[0]);
    b.Torus(V(0, 34, 0), 28, 4, 24, 8, 0);
    std::vector<float> star = Star(5, 22, 9, PI_F / 2);
    for (size_t i = 1; i < star.size(); i += 2) star[i] += 34;
    b.Extrude(star, -5, 5, 0);
    b.Box(V(-18, 0, -8), V(18, 4, 8), 0);
    b.Box(V(-4, 4, -3), V(4, 7, 3), 0);
    return m;
}

ContentModel BuildOrmwoodLogo() {
    // Three rings side by side, facing the camera in front of the wall plate.
    ContentModel m = OneMesh("ormwood", "logo", "logo.jpg");
    MeshBuilder b(m.meshes[0]);
    // Each ring stands on the bar, its tube sunk a little into it.
    for (int k = -1; k <= 1; ++k) b.Torus(V(k * 30.0f, 12 + 18 + 4.5f - 2, k * 3.0f), 18, 4.5f, 24, 8, 0);
    b.Box(V(-52, 6, -6), V(52, 12, 6), 0);
    return m;
}

}  // namespace content
