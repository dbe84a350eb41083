#include "tools/content/gun.h"

#include <cmath>
#include <functional>

#include "tools/content/mesh_builder.h"
#include "tools/content/procedural.h"
#include "tools/lib/content_manifest.h"

namespace content {

namespace {

// How far the barrel reaches ahead of the receiver's middle.
float Muzzle(int gun) { return gun == 0 ? 26.0f : gun == 1 ? 23.0f : 24.0f; }

// The parts that move separately.
enum Part { BODY, HANDLE, HOPPER, PART_COUNT };

// Atlas regions of the gun skin: u0, v0, u1, v1.
struct Region {
    float u0, v0, u1, v1;
};
// The upper right quarter holds the gloves (left part) and the dark parts (right part).
const Region METAL{0, 0, 0.5f, 0.5f}, DARK{0.78f, 0, 1, 0.5f}, GRIP{0, 0.5f, 0.5f, 1}, SHELL{0.5f, 0.5f, 1, 1};
const Region GLOVE{0.5f, 0, 0.76f, 0.5f};

class GunBuilder {
public:
    GunBuilder(ModelMesh& mesh, std::vector<int>& parts) : mesh(mesh), parts(parts), b(mesh) {}

    void Box(int part, const Vector3& mn, const Vector3& mx, const Region& r) {
        size_t before = mesh.positions.size();
        b.Box(mn, mx, 0);
        Map(before, r, mn, mx);
        Tag(before, part);
    }
    void Tube(int part, const Vector3& a, float length, float radius, const Region& r) {
        size_t before = mesh.positions.size();
        // A prism along +z: built upright and turned.
        b.Prism(V(0, 0, 0), radius, radius, length, 8, 0, true);
        for (size_t i = before; i < mesh.positions.size(); ++i) {
            Vector3 p = mesh.positions[i];
            mesh.positions[i] = a + V(p.x, p.z, p.y);
        }
        // Swapping y and z mirrors the prism, so its faces turn inside; turn them back.
        for (size_t f = 0; f < mesh.faces.size(); ++f)
            if (mesh.faces[f].a >= static_cast<int>(before)) std::swap(mesh.faces[f].b, mesh.faces[f].c);
        Map(before, r, a - V(radius, radius, 0), a + V(radius, radius, length));
        Tag(before, part);
    }
    void Ball(int part, const Vector3& c, const Vector3& radii, const Region& r) {
        size_t before = mesh.positions.size();
        b.Ellipsoid(c, radii, 4, 8, 0);
        Map(before, r, c - radii, c + radii);
        Tag(before, part);
    }

private:
    void Map(size_t from, const Region& r, const Vector3& mn, const Vector3& mx) {
        for (size_t i = from; i < mesh.positions.size(); ++i) {
            const Vector3& p = mesh.positions[i];
            float u = (p.z - mn.z) / std::max(1e-3f, mx.z - mn.z), v = 1 - (p.y - mn.y) / std::max(1e-3f, mx.y - mn.y);
            // Kept off the region's border, so no face end-on to the mapping samples the
            // neighbouring region's colour.
            mesh.uvs[i].u = r.u0 + (r.u1 - r.u0) * std::clamp(u, 0.06f, 0.94f);
            mesh.uvs[i].v = r.v0 + (r.v1 - r.v0) * std::clamp(v, 0.06f, 0.94f);
        }
    }
    void Tag(size_t from, int part) {
        parts.resize(mesh.positions.size(), part);
        for (size_t i = from; i < parts.size(); ++i) parts[i] = part;
    }
    ModelMesh& mesh;
    std::vector<int>& parts;
    MeshBuilder b;
};

// The marker at full size, about 52 units from stock to muzzle, in its own frame: x to the
// right, y up, z along the barrel toward the muzzle; the hopper on top of the receiver's front
// half, the barrel ahead of it, grip and stock behind.
void Shape(int gun, GunBuilder& g, bool hands) {
    bool pump = Guns()[gun].pump;
    float muzzle = Muzzle(gun);
    // Receiver with a sight rail on top and a rounded back.
    g.Box(BODY, V(-1.8f, -1.5f, -16), V(1.8f, 2.5f, 8), METAL);
    g.Box(BODY, V(-0.9f, 2.5f, -12), V(0.9f, 3.1f, 0), DARK);
    g.Tube(BODY, V(0, 0.5f, -17), 1.0f, 1.9f, METAL);
    // Grip raked back, with a trigger guard loop and the trigger inside it.
    g.Box(BODY, V(-1.4f, -5.0f, -10.5f), V(1.4f, -1.5f, -6.5f), GRIP);
    g.Box(BODY, V(-1.4f, -8.5f, -11.5f), V(1.4f, -5.0f, -7.5f), GRIP);
    g.Box(BODY, V(-0.5f, -5.2f, -6.5f), V(0.5f, -4.6f, -1.5f), DARK);     // guard, bottom
    g.Box(BODY, V(-0.5f, -5.2f, -2.0f), V(0.5f, -1.5f, -1.4f), DARK);     // guard, front
    g.Box(BODY, V(-0.25f, -3.6f, -4.6f), V(0.25f, -1.5f, -3.9f), METAL);  // trigger
    // Barrel with a muzzle ring.
    g.Tube(BODY, V(0, 1.0f, 8), muzzle - 8, 1.0f, DARK);
    g.Tube(BODY, V(0, 1.0f, muzzle - 1.5f), 1.5f, 1.3f, METAL);
    if (pump) {
        // Ribbed pump handle under the barrel on its guide tube, a stock behind.
        g.Tube(BODY, V(0, -1.0f, 8), 12.0f, 0.7f, DARK);
        for (int k = 0; k < 3; ++k) g.Tube(HANDLE, V(0, -1.0f, 10.0f + k * 2.8f), 2.2f, 1.6f, GRIP);
        g.Box(BODY, V(-1.3f, -2.5f, -26), V(1.3f, 2.0f, -16), GRIP);
        g.Box(BODY, V(-1.3f, -5.0f, -26), V(1.3f, -2.5f, -22), GRIP);
        g.Box(BODY, V(-6.0f, -2.0f, -26), V(-4.5f, 0.0f, -18), DARK);  // sling mount
    } else {
        // The CO2 bottle as the stock, its end rounded, on an adapter; a fore grip.
        float r = gun == 1 ? 2.0f : 2.3f;
        g.Tube(BODY, V(-2.5f, -1.0f, -28), 11.0f, r, SHELL);
        g.Ball(BODY, V(-2.5f, -1.0f, -28), V(r, r, 1.6f), SHELL);
        g.Box(BODY, V(-2.5f, -1.5f, -17.5f), V(-1.0f, 0.5f, -15), DARK);
        g.Box(BODY, V(-1.0f, -6.0f, 4), V(1.0f, -1.5f, 6.5f), GRIP);
        if (gun == 2) g.Box(BODY, V(-2.0f, -1.6f, 8), V(2.0f, 0.0f, 14), METAL);  // front shroud
    }
    g.Ball(HOPPER, V(0, 5.4f, 3.0f), V(2.6f, 2.8f, gun == 2 ? 5.6f : 5.0f), SHELL);
    g.Tube(HOPPER, V(0, 8.0f, 1.5f), 3.0f, 1.2f, DARK);              // hopper lid
    g.Box(HOPPER, V(-0.8f, 2.5f, 1.0f), V(0.8f, 3.4f, 4.0f), DARK);  // feed neck

    if (!hands) return;
    // Gloved hands: the right round the grip, finger on the trigger, the left on the pump
    // handle or the fore grip, each with its forearm running back out of view.
    g.Box(BODY, V(-1.9f, -7.0f, -12.2f), V(1.9f, -2.0f, -9.0f), GLOVE);  // palm and back of the hand
    for (int k = 0; k < 3; ++k) g.Box(BODY, V(-1.7f, -5.0f - k * 1.2f, -8.9f), V(1.7f, -4.0f - k * 1.2f, -6.6f), GLOVE);
    g.Box(BODY, V(-0.35f, -3.3f, -5.6f), V(0.35f, -2.6f, -3.8f), GLOVE);  // trigger finger
    g.Box(BODY, V(1.4f, -2.6f, -11.5f), V(2.3f, -0.8f, -7.5f), GLOVE);    // thumb along the side
    g.Tube(BODY, V(0.6f, -5.0f, -22), 10.0f, 2.2f, GLOVE);                // forearm
    int fore = pump ? HANDLE : BODY;
    float fz = pump ? 11.0f : 4.0f, fy = pump ? -1.0f : -3.5f;
    // The supporting hand cups the pump or fore grip from the left, its fingers up the side
    // where the gun view sees them beside the hopper, the forearm running back to the left.
    g.Box(fore, V(-2.8f, fy - 2.4f, fz - 1.8f), V(1.6f, fy + 0.2f, fz + 2.6f), GLOVE);
    g.Box(fore, V(-3.4f, fy - 0.6f, fz - 1.6f), V(-1.8f, fy + 2.6f, fz + 2.4f), GLOVE);
    for (int k = 0; k < 3; ++k)
        g.Box(fore, V(-2.2f, fy + 0.6f + k * 0.1f, fz - 1.4f + k * 1.3f), V(-1.2f, fy + 1.9f, fz - 0.4f + k * 1.3f),
              GLOVE);
    g.Tube(fore, V(-5.5f, fy - 2.5f, fz - 13), 11.5f, 2.1f, GLOVE);
}

// Where each part stands in a frame, by the gun's frame numbers: reload 0-6, fire 7-10,
// the pump's cocking 11-20; later frames are the held stance.
struct PartMotion {
    Vector3 offset = V(0, 0, 0);
    float pitch = 0;  // radians, up for positive
};

std::array<PartMotion, PART_COUNT> FrameMotion(int gun, int frame) {
    std::array<PartMotion, PART_COUNT> m{};
    bool pump = Guns()[gun].pump;
    float whole = 0, kick = 0, pitch = 0;
    if (frame <= 6) {  // reload: the gun dips and rolls its hopper toward the viewer
        float t = std::sin(3.14159f * frame / 6.0f);
        pitch = -0.35f * t;
        whole = -2.0f * t;
        m[HOPPER].offset = V(0, 0.8f * t, 0);
    } else if (frame <= 10) {  // fire: a kick back and up
        float t = frame == 8 ? 1.0f : frame == 9 ? 0.5f : frame == 10 ? 0.15f : 0.0f;
        kick = -1.4f * t;
        pitch = 0.06f * t;
    } else if (pump && frame <= 20) {  // cocking: the handle back and forward again
        float t = std::sin(3.14159f * (frame - 11) / 9.0f);
        m[HANDLE].offset = V(0, 0, -3.2f * t);
        pitch = 0.02f * t;
    }
    for (PartMotion& p : m) {
        p.offset = p.offset + V(0, whole * 0.3f, kick);
        p.pitch += pitch;
    }
    return m;
}

Vector3 Move(const Vector3& p, const PartMotion& m) {
    float c = std::cos(m.pitch), s = std::sin(m.pitch);
    // Pitch about the grip.
    Vector3 q = p - V(0, -4, -6);
    Vector3 r = V(q.x, q.y * c + q.z * s, -q.y * s + q.z * c);
    return r + V(0, -4, -6) + m.offset;
}

// Moves the points' bounding box to the origin; the result is the shift taken off.
Vector3 Centre(std::vector<Vector3>& points) {
    Vector3 mn = points[0], mx = points[0];
    for (const Vector3& p : points) {
        mn = V(std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z));
        mx = V(std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z));
    }
    Vector3 c = (mn + mx) * 0.5f;
    for (Vector3& p : points) p = p - c;
    return c;
}

// The gun view's camera in the gun scene, by gun model, as the match places it: position,
// then its right, up and viewing directions (the rows of its rotation).
struct GunCamera {
    Vector3 position, right, up, forward;
};
const GunCamera GUN_CAMERAS[GUN_COUNT] = {
    {V(-8.35419f, 4.918292f, -6.294913f), V(0.538295f, 0.274447f, -0.79682f), V(-0.374315f, 0.924972f, 0.065718f),
     V(0.755073f, 0.262885f, 0.600627f)},
    {V(-7.348956f, 4.600397f, -0.765172f), V(0.573248f, 0.299604f, -0.762653f), V(-0.274682f, 0.947177f, 0.165625f),
     V(0.771968f, 0.114542f, 0.62525f)},
    {V(-4.374977f, 6.993407f, -4.74925f), V(0.565759f, 0.234544f, -0.790508f), V(-0.253543f, 0.961735f, 0.103884f),
     V(0.784634f, 0.141656f, 0.603562f)},
};
// The match turns the model by 1 radian about y: the rows of that turn.
const float TURN_COS = 0.5403023f, TURN_SIN = 0.8414710f;

// Where the marker is held, in the gun camera's own space (x right, y up, z ahead): the
// barrel's axis runs straight ahead, this far right of and below the eye, so the whole gun
// stands in the lower right of the view and the barrel points toward its middle without
// reaching it; the muzzle ends this far ahead.
constexpr float HOLD_RIGHT = 7.5f, HOLD_BELOW = 9.0f, HOLD_DEPTH = 40.0f;

// A point of the gun's own frame (as Shape builds it) to the model's mesh space: held before
// the gun camera, then taken back through the match's turn of the model.
Vector3 HeldInGunScene(int gun, const Vector3& p) {
    const GunCamera& c = GUN_CAMERAS[gun];
    // The barrel's axis is x = 0, y = 1 of the gun's frame.
    Vector3 eye = V(p.x + HOLD_RIGHT, p.y - 1.0f - HOLD_BELOW, p.z - Muzzle(gun) + HOLD_DEPTH);
    Vector3 scene = c.position + c.right * eye.x + c.up * eye.y + c.forward * eye.z;
    return V(scene.x * TURN_COS - scene.z * TURN_SIN, scene.y, scene.x * TURN_SIN + scene.z * TURN_COS);
}

// Places the box of points from `from` on (the shoulders, built as a box from -1 to 1) so
// that the bounding box of the whole frame is centred on the origin: on each axis the
// shoulders reach as far to the one side as the gun does to the other.
// `shape`: the points as built, where the shoulders' corners stand at -1 or 1.
void Balance(std::vector<Vector3>& frame, size_t from, const std::vector<Vector3>& shape) {
    if (from >= frame.size() || from == 0) return;
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (size_t i = 0; i < from; ++i) {
        const float c[3] = {frame[i].x, frame[i].y, frame[i].z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a]);
            hi[a] = std::max(hi[a], c[a]);
        }
    }
    // The shoulders' span on each axis: one end at the mirror of the gun's farther end, the
    // other a little way back toward the middle.
    float from3[3], to3[3];
    for (int a = 0; a < 3; ++a) {
        if (hi[a] >= -lo[a]) {
            from3[a] = -hi[a];
            to3[a] = -hi[a] + 1.5f;
        } else {
            from3[a] = -lo[a] - 1.5f;
            to3[a] = -lo[a];
        }
    }
    for (size_t i = from; i < frame.size(); ++i) {
        const Vector3& p = shape[i];
        frame[i] = V(p.x < 0 ? from3[0] : to3[0], p.y < 0 ? from3[1] : to3[1], p.z < 0 ? from3[2] : to3[2]);
    }
}

}  // namespace

GunBuild BuildGun(int gun, const std::string& skinTexture, bool hands) {
    GunBuild out;
    ModelMaterial material;
    material.name = std::string(Guns()[gun].id) + "_skin";
    material.texture = skinTexture;
    out.model.materials.push_back(material);
    out.model.meshes.push_back({});
    ModelMesh& mesh = out.model.meshes.back();
    mesh.name = Guns()[gun].id;
    std::vector<int> parts;
    GunBuilder g(mesh, parts);
    Shape(gun, g, hands);
    // The first-person model carries the player's shoulders behind the gun camera, out of its
    // sight: the match centres the model's box on the gun scene's origin at every animation
    // step, and the shoulders are moved in each frame so that the box's middle stays where the
    // gun is held.
    size_t shoulders = mesh.positions.size();
    if (hands) g.Box(BODY, V(-1, -1, -1), V(1, 1, 1), GLOVE);
    std::vector<Vector3> rest = mesh.positions;
    Vector3 shift = Centre(rest);
    out.animation.vertexCount = static_cast<int>(rest.size());
    for (int f = 0; f < Guns()[gun].frames; ++f) {
        auto motion = FrameMotion(gun, f);
        std::vector<Vector3> frame(rest.size());
        for (size_t i = 0; i < rest.size(); ++i) frame[i] = Move(rest[i], motion[parts[i]]);
        out.animation.frames.push_back(std::move(frame));
    }
    out.held = out.animation.frames;
    for (std::vector<Vector3>& frame : out.animation.frames) {
        for (Vector3& p : frame) p = HeldInGunScene(gun, p + shift);
        Balance(frame, shoulders, mesh.positions);
    }
    // The model is drawn scaled by 14 until its first animation step.
    std::vector<Vector3> still = rest;
    for (Vector3& p : still) p = HeldInGunScene(gun, p + shift);
    Balance(still, shoulders, mesh.positions);
    for (size_t i = 0; i < still.size(); ++i) mesh.positions[i] = still[i] * (1.0f / 14.0f);
    return out;
}

ContentModel GunIcon(int gun, const std::string& texture) {
    GunBuild build = BuildGun(gun, texture, false);
    ContentModel model = build.model;
    // Side on to the icon camera, barrel to the right, about 130 units long.
    ModelMesh& mesh = model.meshes[0];
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        Vector3 p = build.held[7][i];
        mesh.positions[i] = V(p.z, p.y, -p.x) * 4.2f;
    }
    return model;
}

Picture GunSkin(int gun, int skin) {
    static const Colour accents[4] = {Colour(0.8f, 0.12f, 0.1f), Colour(0.12f, 0.25f, 0.85f),
                                      Colour(0.95f, 0.75f, 0.1f), Colour(0.2f, 0.7f, 0.3f)};
    Colour metal = gun == 0   ? Colour(0.55f, 0.57f, 0.6f)
                   : gun == 1 ? Colour(0.3f, 0.32f, 0.35f)
                              : Colour(0.6f, 0.5f, 0.35f);
    Colour accent = accents[skin & 3];
    uint32_t seed = 6000 + static_cast<uint32_t>(gun * 4 + skin);
    return Paint(256, 256, [&](float u, float v) {
        float n = 0.85f + 0.3f * Fbm(u * 8, v * 8, 8, 4, seed);
        if (u < 0.5f && v < 0.5f) {  // metal: brushed with an accent stripe
            Colour c = metal * (n * (0.9f + 0.1f * TileNoise(u * 4, v * 128, 128, seed)));
            if (std::fabs(v - 0.25f) < 0.03f) c = accent;
            return c;
        }
        if (v < 0.5f && u < 0.77f) {  // gloves: olive padded leather with seams
            Colour c = Colour(0.3f, 0.3f, 0.22f) * n;
            if (std::fmod(v * 24, 1.0f) < 0.12f || std::fmod(u * 40, 1.0f) < 0.1f) c = c * 0.6f;
            return c;
        }
        if (v < 0.5f) return Colour(0.12f, 0.12f, 0.13f) * n;  // dark parts
        if (u < 0.5f)
            return Colour(0.08f, 0.08f, 0.08f) * (n * (std::fmod(v * 40, 1.0f) < 0.5f ? 1.0f : 0.7f));  // grip
        return Mix(accent, Colour(1, 1, 1), 0.25f) * n;  // hopper and bottle shells
    });
}

}  // namespace content
