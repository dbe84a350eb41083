#include "tools/content/character.h"

#include <array>
#include <cmath>
#include <map>
#include <stdexcept>
#include <functional>
#include <tuple>

#include "tools/content/mesh_builder.h"
#include "tools/content/procedural.h"
#include "tools/lib/content_manifest.h"
#include "tools/lib/level_budget.h"

namespace content {

namespace {

constexpr float PI_F = 3.14159265f;
float Deg(float d) { return d * PI_F / 180.0f; }

// Rotation and translation in the character's own space: x right, y up, z forward.
struct Mat3 {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vector3 Apply(const Vector3& v) const {
        return V(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                 m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
    }
    Mat3 operator*(const Mat3& o) const {
        Mat3 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
        return r;
    }
    Mat3 Transposed() const {
        Mat3 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r.m[i][j] = m[j][i];
        return r;
    }
};

Mat3 RotX(float a) {
    Mat3 r;
    r.m[1][1] = std::cos(a);
    r.m[1][2] = -std::sin(a);
    r.m[2][1] = std::sin(a);
    r.m[2][2] = std::cos(a);
    return r;
}
Mat3 RotY(float a) {
    Mat3 r;
    r.m[0][0] = std::cos(a);
    r.m[0][2] = std::sin(a);
    r.m[2][0] = -std::sin(a);
    r.m[2][2] = std::cos(a);
    return r;
}
Mat3 RotZ(float a) {
    Mat3 r;
    r.m[0][0] = std::cos(a);
    r.m[0][1] = -std::sin(a);
    r.m[1][0] = std::sin(a);
    r.m[1][1] = std::cos(a);
    return r;
}

struct Xform {
    Mat3 r;
    Vector3 t = V(0, 0, 0);
    Vector3 Apply(const Vector3& p) const { return r.Apply(p) + t; }
    Xform operator*(const Xform& o) const {  // this after o
        Xform x;
        x.r = r * o.r;
        x.t = r.Apply(o.t) + t;
        return x;
    }
    Xform Inverse() const {
        Xform x;
        x.r = r.Transposed();
        x.t = x.r.Apply(t) * -1;
        return x;
    }
};

enum Bone {
    PELVIS,
    SPINE,
    HEAD,
    ARM_L,
    FORE_L,
    ARM_R,
    FORE_R,
    THIGH_L,
    SHIN_L,
    FOOT_L,
    THIGH_R,
    SHIN_R,
    FOOT_R,
    BONES
};
const int PARENT[BONES] = {-1,     PELVIS,  SPINE,  SPINE,  ARM_L,   SPINE, ARM_R,
                           PELVIS, THIGH_L, SHIN_L, PELVIS, THIGH_R, SHIN_R};

// A pose: per bone a swing (forward for a hanging limb), a turn about the vertical and a
// sideways roll; the pelvis also carries an offset and the whole body's tilt.
struct Pose {
    std::array<Vector3, BONES> angle{};  // x swing, y turn, z roll (radians)
    Vector3 offset = V(0, 0, 0);
    float bodyTilt = 0;  // forward tilt of the whole body about the pelvis (prone at 90 degrees)
};

// Proportions of one character.
struct Build {
    float scale;
    float shoulder, hip, chest, waist, depth;
    float head;
    float limb;  // limb thickness factor
    int hair;    // 0 short, 1 cap, 2 ponytail, 3 bob
    bool female;
};

Build BuildOf(int index) {
    switch (index) {
        // The men broad in the shoulder and narrow in the hip, the women the other way round
        // with a narrower waist and slighter limbs; each pair differs in height and build.
        case 0: return {1.0f, 5.8f, 2.6f, 5.7f, 4.7f, 3.1f, 3.2f, 1.15f, 1, false};
        case 1: return {1.05f, 5.3f, 2.6f, 5.1f, 4.4f, 2.8f, 3.1f, 1.03f, 0, false};
        case 2: return {0.95f, 4.5f, 3.2f, 4.5f, 3.4f, 2.8f, 3.0f, 0.86f, 2, true};
        default: return {0.92f, 4.3f, 3.3f, 4.4f, 3.3f, 2.7f, 2.95f, 0.84f, 3, true};
    }
}

// Joints in the bind pose (arms hanging), feet on y = 0.
std::array<Vector3, BONES> Joints(const Build& b) {
    float s = b.scale;
    std::array<Vector3, BONES> j;
    j[PELVIS] = V(0, 23 * s, 0);
    j[SPINE] = V(0, 24.5f * s, 0);
    j[HEAD] = V(0, 37.2f * s, 0);
    j[ARM_L] = V(-b.shoulder * s - 0.6f, 35.4f * s, 0);
    j[FORE_L] = V(-b.shoulder * s - 1.0f, 28.6f * s, 0);
    j[ARM_R] = V(b.shoulder * s + 0.6f, 35.4f * s, 0);
    j[FORE_R] = V(b.shoulder * s + 1.0f, 28.6f * s, 0);
    j[THIGH_L] = V(-b.hip * s, 22.4f * s, 0);
    j[SHIN_L] = V(-b.hip * s, 12.0f * s, 0.2f);
    j[FOOT_L] = V(-b.hip * s, 2.0f * s, 0);
    j[THIGH_R] = V(b.hip * s, 22.4f * s, 0);
    j[SHIN_R] = V(b.hip * s, 12.0f * s, 0.2f);
    j[FOOT_R] = V(b.hip * s, 2.0f * s, 0);
    return j;
}

std::array<Xform, BONES> WorldOf(const Pose& pose, const std::array<Vector3, BONES>& joints) {
    std::array<Xform, BONES> world;
    for (int bone = 0; bone < BONES; ++bone) {
        const Vector3& a = pose.angle[bone];
        Xform local;
        local.r = RotY(a.y) * RotX(-a.x) * RotZ(a.z);
        local.t = joints[bone] - local.r.Apply(joints[bone]);
        if (bone == PELVIS) {
            Mat3 tilt = RotX(pose.bodyTilt);
            Xform t;
            t.r = tilt;
            t.t = joints[PELVIS] - tilt.Apply(joints[PELVIS]) + pose.offset;
            world[bone] = t * local;
        } else {
            world[bone] = world[PARENT[bone]] * local;
        }
    }
    return world;
}

// Texture atlas regions (u0, v0, u1, v1).
struct Region {
    float u0, v0, u1, v1;
};
const Region HEAD_R{0, 0, 0.5f, 0.25f}, HAIR_R{0.5f, 0, 1, 0.25f}, TORSO_R{0, 0.25f, 0.5f, 0.625f},
    ARMS_R{0.5f, 0.25f, 1, 0.5f}, HANDS_R{0.5f, 0.5f, 1, 0.625f}, LEGS_R{0, 0.625f, 0.5f, 1},
    BOOTS_R{0.5f, 0.625f, 0.75f, 1}, GEAR_R{0.75f, 0.625f, 1, 1};

TexCoord At(const Region& r, float u, float v) {
    TexCoord t;
    t.u = r.u0 + (r.u1 - r.u0) * u;
    t.v = r.v0 + (r.v1 - r.v0) * v;
    return t;
}

class BodyBuilder {
public:
    BodyBuilder(ModelMesh& mesh, std::vector<int>& bones) : mesh(mesh), bones(bones), builder(mesh) {}

    // An oriented prism from a to b, radii ra and rb, wrapped round by the region.
    void Limb(int bone, const Vector3& a, const Vector3& b, float ra, float rb, int sides, const Region& region,
              bool caps) {
        Vector3 axis = Normalized(b - a);
        Vector3 side =
            std::fabs(axis.y) < 0.9f ? Normalized(Cross(axis, V(0, 1, 0))) : Normalized(Cross(axis, V(0, 0, 1)));
        Vector3 other = Cross(axis, side);
        auto ring = [&](const Vector3& c, float r, int i) {
            float ang = 2 * PI_F * i / sides + PI_F / sides;
            return c + side * (std::cos(ang) * r) + other * (std::sin(ang) * r);
        };
        for (int i = 0; i < sides; ++i) {
            Vector3 a0 = ring(a, ra, i), a1 = ring(a, ra, i + 1), b0 = ring(b, rb, i), b1 = ring(b, rb, i + 1);
            Vector3 out = Normalized((a0 + a1 + b0 + b1) * 0.25f - (a + b) * 0.5f);
            float u0 = static_cast<float>(i) / sides, u1 = static_cast<float>(i + 1) / sides;
            Add(bone, {a0, a1, b1, b0}, {At(region, u0, 0), At(region, u1, 0), At(region, u1, 1), At(region, u0, 1)},
                out);
        }
        if (caps) {
            std::vector<Vector3> top, bottom;
            std::vector<TexCoord> uvTop, uvBottom;
            for (int i = 0; i < sides; ++i) {
                float ang = 2 * PI_F * i / sides;
                top.push_back(ring(b, rb, i));
                bottom.push_back(ring(a, ra, i));
                uvTop.push_back(At(region, 0.5f + 0.3f * std::cos(ang), 0.5f + 0.3f * std::sin(ang)));
                uvBottom.push_back(uvTop.back());
            }
            Add(bone, top, uvTop, axis);
            Add(bone, bottom, uvBottom, axis * -1);
        }
    }

    // A box between two corners (in bind space) mapped onto a region, front (+z) on its left
    // half and back on its right half.
    void Block(int bone, const Vector3& mn, const Vector3& mx, const Region& region, float taperTop = 1.0f) {
        float cx = (mn.x + mx.x) / 2;
        auto top = [&](float x) { return cx + (x - cx) * taperTop; };
        Vector3 c[8] = {V(mn.x, mn.y, mn.z),      V(mx.x, mn.y, mn.z),      V(mx.x, mn.y, mx.z),
                        V(mn.x, mn.y, mx.z),      V(top(mn.x), mx.y, mn.z), V(top(mx.x), mx.y, mn.z),
                        V(top(mx.x), mx.y, mx.z), V(top(mn.x), mx.y, mx.z)};
        // front +z: 3 2 6 7; back -z: 0 1 5 4; left -x: 0 3 7 4; right +x: 1 2 6 5; top: 4 5 6 7; bottom 0 1 2 3
        Add(bone, {c[3], c[2], c[6], c[7]},
            {At(region, 0, 1), At(region, 0.5f, 1), At(region, 0.5f, 0), At(region, 0, 0)}, V(0, 0, 1));
        Add(bone, {c[1], c[0], c[4], c[5]},
            {At(region, 0.5f, 1), At(region, 1, 1), At(region, 1, 0), At(region, 0.5f, 0)}, V(0, 0, -1));
        Add(bone, {c[0], c[3], c[7], c[4]},
            {At(region, 0.5f, 1), At(region, 0.6f, 1), At(region, 0.6f, 0), At(region, 0.5f, 0)}, V(-1, 0, 0));
        Add(bone, {c[2], c[1], c[5], c[6]},
            {At(region, 0.4f, 1), At(region, 0.5f, 1), At(region, 0.5f, 0), At(region, 0.4f, 0)}, V(1, 0, 0));
        Add(bone, {c[4], c[7], c[6], c[5]},
            {At(region, 0.1f, 0.05f), At(region, 0.1f, 0.1f), At(region, 0.4f, 0.1f), At(region, 0.4f, 0.05f)},
            V(0, 1, 0));
        Add(bone, {c[0], c[1], c[2], c[3]},
            {At(region, 0.1f, 0.9f), At(region, 0.4f, 0.9f), At(region, 0.4f, 0.95f), At(region, 0.1f, 0.95f)},
            V(0, -1, 0));
    }

    // An ellipsoid wrapped round by the region.
    void Round(int bone, const Vector3& centre, const Vector3& radii, int rings, int segments, const Region& region) {
        auto point = [&](int ring, int seg) {
            // The front (+z) lies in the middle of the region.
            float phi = PI_F * ring / rings, theta = 2 * PI_F * seg / segments + PI_F;
            return centre + V(radii.x * std::sin(phi) * std::sin(theta), radii.y * std::cos(phi),
                              radii.z * std::sin(phi) * std::cos(theta));
        };
        auto uv = [&](int ring, int seg) {
            return At(region, static_cast<float>(seg) / segments, static_cast<float>(ring) / rings);
        };
        for (int i = 0; i < rings; ++i)
            for (int j = 0; j < segments; ++j) {
                Vector3 out = Normalized((point(i, j) + point(i + 1, j + 1)) * 0.5f - centre);
                if (i == 0)
                    Add(bone, {point(i, j), point(i + 1, j), point(i + 1, j + 1)},
                        {uv(i, j), uv(i + 1, j), uv(i + 1, j + 1)}, out);
                else if (i == rings - 1)
                    Add(bone, {point(i, j), point(i + 1, j), point(i, j + 1)}, {uv(i, j), uv(i + 1, j), uv(i, j + 1)},
                        out);
                else
                    Add(bone, {point(i, j), point(i + 1, j), point(i + 1, j + 1), point(i, j + 1)},
                        {uv(i, j), uv(i + 1, j), uv(i + 1, j + 1), uv(i, j + 1)}, out);
            }
    }

    void Add(int bone, std::vector<Vector3> corners, std::vector<TexCoord> uvs, const Vector3& facing) {
        size_t before = mesh.positions.size();
        builder.FaceUv(std::move(corners), std::move(uvs), facing, 0);
        bones.resize(mesh.positions.size(), bone);
        for (size_t i = before; i < mesh.positions.size(); ++i) bones[i] = bone;
    }

private:
    ModelMesh& mesh;
    std::vector<int>& bones;
    MeshBuilder builder;
};

// The ready stance: the marker held at chest height, pointing ahead.
Pose Ready() {
    Pose p;
    p.angle[ARM_R] = V(Deg(35), 0, Deg(-8));
    p.angle[FORE_R] = V(Deg(55), 0, 0);
    p.angle[ARM_L] = V(Deg(55), 0, Deg(22));
    p.angle[FORE_L] = V(Deg(38), Deg(-10), 0);
    p.angle[SHIN_L] = V(Deg(-6), 0, 0);
    p.angle[SHIN_R] = V(Deg(-6), 0, 0);
    p.angle[THIGH_L] = V(Deg(4), 0, Deg(-3));
    p.angle[THIGH_R] = V(Deg(4), 0, Deg(3));
    p.angle[FOOT_L] = V(Deg(2), 0, 0);
    p.angle[FOOT_R] = V(Deg(2), 0, 0);
    return p;
}

// Down on knees and elbows, low and short: the torso level, the thighs under the belly and
// the shins back along the ground, the head raised, the forearms on the ground turned in
// under the chin with the marker held across them. It stays short because the first-person
// view sees its own body in the crawl: the camera stands over the middle of the mesh's box
// and draws from 20 units ahead, so no part may lie farther than that from it.
Pose Prone() {
    Pose p;
    p.bodyTilt = Deg(95);
    p.offset = V(0, -11.5f, 0);
    p.angle[THIGH_L] = V(Deg(120), 0, Deg(-6));
    p.angle[THIGH_R] = V(Deg(120), 0, Deg(6));
    p.angle[SHIN_L] = V(Deg(-112), 0, 0);
    p.angle[SHIN_R] = V(Deg(-112), 0, 0);
    p.angle[FOOT_L] = V(Deg(-30), 0, 0);
    p.angle[FOOT_R] = V(Deg(-30), 0, 0);
    p.angle[ARM_R] = V(Deg(100), 0, Deg(-6));
    p.angle[FORE_R] = V(Deg(90), Deg(-65), 0);
    p.angle[ARM_L] = V(Deg(100), 0, Deg(6));
    p.angle[FORE_L] = V(Deg(85), Deg(60), 0);
    p.angle[HEAD] = V(Deg(-60), 0, 0);
    return p;
}

Pose Blend(const Pose& a, const Pose& b, float t) {
    Pose p;
    for (int i = 0; i < BONES; ++i) p.angle[i] = a.angle[i] + (b.angle[i] - a.angle[i]) * t;
    p.offset = a.offset + (b.offset - a.offset) * t;
    p.bodyTilt = a.bodyTilt + (b.bodyTilt - a.bodyTilt) * t;
    return p;
}

float Smooth(float t) { return t * t * (3 - 2 * t); }

// A stepping cycle at phase `ph` (0..1): stride and lift in degrees; `back` walks backwards,
// `side` steps sideways (+1 right, -1 left) instead of forwards.
Pose Step(const Pose& base, float ph, float stride, float lift, float bob, float lean, int side = 0,
          bool back = false) {
    Pose p = base;
    float s = std::sin(2 * PI_F * ph), c = std::cos(2 * PI_F * ph);
    float dir = back ? -1.0f : 1.0f;
    if (side == 0) {
        p.angle[THIGH_L].x += dir * Deg(stride) * s;
        p.angle[THIGH_R].x -= dir * Deg(stride) * s;
        p.angle[SHIN_L].x -= Deg(lift) * std::max(0.0f, -c * dir);
        p.angle[SHIN_R].x -= Deg(lift) * std::max(0.0f, c * dir);
    } else {
        p.angle[THIGH_L].z += Deg(stride) * s * side;
        p.angle[THIGH_R].z += Deg(stride) * s * side;
        p.angle[SHIN_L].x -= Deg(lift) * std::max(0.0f, s);
        p.angle[SHIN_R].x -= Deg(lift) * std::max(0.0f, -s);
        p.angle[THIGH_L].x += Deg(lift * 0.4f) * std::max(0.0f, s);
        p.angle[THIGH_R].x += Deg(lift * 0.4f) * std::max(0.0f, -s);
    }
    p.offset.y += bob * std::fabs(c) - bob;
    p.angle[SPINE].x += Deg(-lean);
    p.angle[SPINE].y += Deg(3) * s;
    return p;
}

// Crawling on the belly: arms reach and legs push in turn.
Pose Crawl(float ph, int mode) {  // mode 0 forward, 1 back, 2 right, 3 left, 4 still
    Pose p = Prone();
    float s = std::sin(2 * PI_F * ph);
    float amount = mode == 4 ? 0.08f : 1.0f;
    float dir = mode == 1 ? -1.0f : 1.0f;
    p.angle[ARM_L].x += Deg(14) * s * dir * amount;
    p.angle[ARM_R].x -= Deg(14) * s * dir * amount;
    p.angle[THIGH_L].z += Deg(-18) * std::max(0.0f, s) * amount;
    p.angle[THIGH_R].z += Deg(18) * std::max(0.0f, -s) * amount;
    p.angle[SHIN_L].x -= Deg(40) * std::max(0.0f, s) * amount;
    p.angle[SHIN_R].x -= Deg(40) * std::max(0.0f, -s) * amount;
    if (mode == 2 || mode == 3) {
        float side = mode == 2 ? 1.0f : -1.0f;
        p.angle[PELVIS].y += Deg(6) * side * s;
        p.angle[SPINE].y += Deg(-6) * side * s;
        p.offset.x += 0.6f * side * s;
    }
    p.offset.y += mode == 4 ? 0.15f * s : 0.4f * std::fabs(s);
    return p;
}

// The pose of every frame of the table.
Pose FramePose(int frame) {
    const auto& table = CharacterFrameTable();
    int entry = 0;
    for (int i = 0; i < CHARACTER_ANIMATIONS; ++i)
        if (frame >= table[i].first && frame <= table[i].last) entry = i;
    int first = table[entry].first, count = table[entry].last - first + 1;
    float ph = static_cast<float>(frame - first) / count;                          // cyclic phase
    float t = count > 1 ? static_cast<float>(frame - first) / (count - 1) : 1.0f;  // 0..1 inclusive
    Pose ready = Ready();
    switch (entry) {
        case 0: {  // after a reset: look round, then settle the marker
            Pose p = ready;
            p.angle[HEAD].y = Deg(35) * std::sin(2 * PI_F * ph);
            p.angle[SPINE].y = Deg(10) * std::sin(2 * PI_F * ph);
            p.angle[FORE_R].x += Deg(8) * std::sin(4 * PI_F * ph);
            return p;
        }
        case 1: {  // idle: breathing
            Pose p = ready;
            p.angle[SPINE].x += Deg(2.5f) * std::sin(2 * PI_F * ph);
            p.offset.y += 0.15f * std::sin(2 * PI_F * ph);
            return p;
        }
        case 2: {  // wave the free hand
            Pose p = ready;
            p.angle[ARM_L] = V(Deg(20), 0, Deg(-150));
            p.angle[FORE_L] = V(Deg(10), 0, Deg(-25) * std::sin(2 * PI_F * ph * 2));
            return p;
        }
        case 3: return Step(ready, ph, 24, 38, 0.6f, 4);
        case 4:
        case 5: {  // turning on the spot: small steps, body leading the turn
            float side = entry == 4 ? 1.0f : -1.0f;
            Pose p = Step(ready, ph, 10, 28, 0.3f, 2);
            p.angle[SPINE].y += side * Deg(-8) * std::sin(PI_F * ph);
            p.angle[HEAD].y += side * Deg(-12) * std::sin(PI_F * ph);
            return p;
        }
        case 6: return Step(ready, ph, 18, 30, 0.5f, -2, 0, true);
        case 7: {  // a hop
            Pose p = ready;
            float h = std::sin(PI_F * t);
            p.offset.y += 4 * h;
            p.angle[THIGH_L].x += Deg(25) * h;
            p.angle[THIGH_R].x += Deg(25) * h;
            p.angle[SHIN_L].x -= Deg(45) * h;
            p.angle[SHIN_R].x -= Deg(45) * h;
            return p;
        }
        case 8: return Step(ready, ph, 40, 70, 1.3f, 14);
        case 9: return Step(ready, ph, 16, 30, 0.5f, 3, 1);
        case 10: return Step(ready, ph, 16, 30, 0.5f, 3, -1);
        case 11: return Step(ready, ph, 30, 55, 1.0f, -6, 0, true);
        case 12: {  // duck behind cover
            Pose p = ready;
            float d = std::sin(PI_F * t);
            p.offset.y -= 8 * d;
            p.angle[THIGH_L].x += Deg(60) * d;
            p.angle[THIGH_R].x += Deg(60) * d;
            p.angle[SHIN_L].x -= Deg(100) * d;
            p.angle[SHIN_R].x -= Deg(100) * d;
            p.angle[SPINE].x -= Deg(15) * d;
            return p;
        }
        case 13: {  // hit: a flinch, hands up, then down to the knees
            Pose hands = ready;
            hands.angle[ARM_L] = V(Deg(10), 0, Deg(-160));
            hands.angle[ARM_R] = V(Deg(10), 0, Deg(160));
            hands.angle[FORE_L] = V(Deg(20), 0, 0);
            hands.angle[FORE_R] = V(Deg(20), 0, 0);
            hands.angle[SPINE].x = Deg(8);
            Pose kneel = hands;
            kneel.offset.y = -9;
            kneel.angle[THIGH_L].x = Deg(5);
            kneel.angle[THIGH_R].x = Deg(5);
            kneel.angle[SHIN_L].x = Deg(-95);
            kneel.angle[SHIN_R].x = Deg(-95);
            if (t < 0.15f) {
                Pose flinch = ready;
                flinch.angle[SPINE].x = Deg(18) * std::sin(PI_F * t / 0.15f);
                return flinch;
            }
            if (t < 0.5f) return Blend(ready, hands, Smooth((t - 0.15f) / 0.35f));
            return Blend(hands, kneel, Smooth(std::min(1.0f, (t - 0.5f) / 0.4f)));
        }
        case 14: return Crawl(ph, 4);
        case 15: return Blend(ready, Prone(), Smooth(t));  // going down
        case 16: return Crawl(ph, 0);
        case 17: return Crawl(ph, 2);
        case 18: return Crawl(ph, 3);
        case 19: return Crawl(ph, 1);
        case 20:
        case 21: {  // a shot's kick, standing and ducked
            Pose p = ready;
            if (entry == 21) {
                p.offset.y -= 6;
                p.angle[THIGH_L].x += Deg(45);
                p.angle[THIGH_R].x += Deg(45);
                p.angle[SHIN_L].x -= Deg(80);
                p.angle[SHIN_R].x -= Deg(80);
            }
            float k = std::sin(PI_F * t);
            p.angle[ARM_R].x += Deg(8) * k;
            p.angle[FORE_R].x += Deg(6) * k;
            p.angle[SPINE].x += Deg(4) * k;
            return p;
        }
        case 22: {  // reload: the free hand goes to the hopper and back
            Pose p = ready;
            float r = std::sin(PI_F * t);
            p.angle[ARM_L] = ready.angle[ARM_L] + V(Deg(40), 0, Deg(-20)) * r;
            p.angle[FORE_L] = ready.angle[FORE_L] + V(Deg(50), 0, 0) * r;
            p.angle[HEAD].x = Deg(-12) * r;
            return p;
        }
        default: return Blend(Prone(), ready, Smooth(t));  // getting up
    }
}

}  // namespace

CharacterBuild BuildCharacter(int index) {
    Build b = BuildOf(index);
    std::array<Vector3, BONES> joints = Joints(b);
    float s = b.scale;
    CharacterBuild out;
    ModelMaterial material;
    material.name = std::string(Characters()[index].id) + "_body";
    out.model.materials.push_back(material);
    out.model.meshes.push_back({});
    ModelMesh& mesh = out.model.meshes.back();
    mesh.name = Characters()[index].id;
    std::vector<int> bones;
    BodyBuilder body(mesh, bones);

    // Torso and hips.
    body.Block(PELVIS, V(-b.hip * s - 1.6f, 20.5f * s, -b.depth * s * 0.9f),
               V(b.hip * s + 1.6f, 24.2f * s, b.depth * s * 0.9f), LEGS_R, b.female ? 0.92f : 1.0f);
    body.Block(SPINE, V(-b.waist * s, 24.6f * s, -b.depth * s), V(b.waist * s, 36.0f * s, b.depth * s), TORSO_R,
               b.chest / b.waist);
    if (b.female)
        body.Block(SPINE, V(-b.chest * s * 0.75f, 30.0f * s, b.depth * s - 0.2f),
                   V(b.chest * s * 0.75f, 33.6f * s, b.depth * s + 1.2f), TORSO_R, 0.95f);
    // Rounded shoulders over the chest and a rounded seat under the hips.
    body.Round(SPINE, V(0, 34.6f * s, 0), V(b.chest * s * 0.95f, 2.3f * s, b.depth * s * 1.02f), 4, 10, TORSO_R);
    body.Round(PELVIS, V(0, 21.6f * s, -0.2f), V(b.hip * s + 1.7f, 2.2f * s, b.depth * s * 0.95f), 4, 10, LEGS_R);
    // Neck and head.
    body.Limb(HEAD, V(0, 36.1f * s, 0), V(0, 38.0f * s, 0.2f), 1.3f * s, 1.2f * s, 6, HANDS_R, false);
    body.Round(HEAD, V(0, 41.0f * s, 0.3f), V(b.head * 0.85f * s, b.head * s, b.head * 0.95f * s), 5, 8, HEAD_R);
    switch (b.hair) {
        case 1:  // a cap with a peak
            body.Round(HEAD, V(0, 43.0f * s, 0.1f), V(b.head * 0.92f * s, b.head * 0.55f * s, b.head * s), 3, 8,
                       HAIR_R);
            body.Block(HEAD, V(-2.2f * s, 42.4f * s, 2.6f * s), V(2.2f * s, 42.9f * s, 5.6f * s), HAIR_R);
            break;
        case 2:  // a ponytail
            body.Round(HEAD, V(0, 42.4f * s, -0.4f), V(b.head * 0.92f * s, b.head * 0.8f * s, b.head * 0.95f * s), 4, 8,
                       HAIR_R);
            body.Limb(HEAD, V(0, 41.5f * s, -3.0f * s), V(0, 35.5f * s, -4.2f * s), 1.1f * s, 0.5f * s, 5, HAIR_R,
                      true);
            break;
        case 3:  // a bob
            body.Round(HEAD, V(0, 41.6f * s, -0.5f), V(b.head * 1.02f * s, b.head * 0.95f * s, b.head * 0.95f * s), 4,
                       8, HAIR_R);
            break;
        default:
            body.Round(HEAD, V(0, 42.6f * s, -0.2f), V(b.head * 0.9f * s, b.head * 0.65f * s, b.head * 0.95f * s), 3, 8,
                       HAIR_R);
            break;
    }
    // Arms: upper arm and forearm with the hand.
    for (int side = 0; side < 2; ++side) {
        int arm = side ? ARM_R : ARM_L, fore = side ? FORE_R : FORE_L;
        float x = side ? 1.0f : -1.0f;
        body.Round(arm, joints[arm], V(1.9f, 1.9f, 1.9f) * (b.limb * s), 3, 8, ARMS_R);  // shoulder
        body.Limb(arm, joints[arm] + V(0, 0.6f, 0), joints[fore] + V(0, 0.4f, 0), 1.55f * b.limb * s, 1.3f * b.limb * s,
                  8, ARMS_R, true);
        body.Round(fore, joints[fore], V(1.35f, 1.35f, 1.35f) * (b.limb * s), 3, 6, ARMS_R);  // elbow
        Vector3 wrist = V(joints[fore].x + 0.2f * x, 22.4f * s, 0);
        body.Limb(fore, joints[fore] - V(0, 0.3f, 0), wrist, 1.3f * b.limb * s, 1.0f * b.limb * s, 8, ARMS_R, true);
        // A hand: a rounded palm with the fingers closed, and a thumb.
        body.Round(fore, V(wrist.x, 20.6f * s, 0.05f), V(0.95f, 1.6f, 1.15f) * (b.female ? 0.92f : 1.0f), 4, 6,
                   HANDS_R);
        body.Limb(fore, V(wrist.x, 21.4f * s, 0.6f), V(wrist.x - 0.3f * x, 20.2f * s, 1.5f), 0.42f, 0.32f, 5, HANDS_R,
                  true);
    }
    // Legs: thigh, shin and boot.
    for (int side = 0; side < 2; ++side) {
        int thigh = side ? THIGH_R : THIGH_L, shin = side ? SHIN_R : SHIN_L, foot = side ? FOOT_R : FOOT_L;
        body.Limb(thigh, joints[thigh] + V(0, -0.2f, 0), joints[shin] + V(0, 0.5f, 0), 2.3f * b.limb * s,
                  1.8f * b.limb * s, 8, LEGS_R, true);
        body.Round(shin, joints[shin], V(1.85f, 1.85f, 1.85f) * (b.limb * s), 3, 6, LEGS_R);  // knee
        body.Limb(shin, joints[shin] - V(0, 0.3f, 0), joints[foot] + V(0, 0.4f, 0), 1.75f * b.limb * s,
                  1.3f * b.limb * s, 8, LEGS_R, true);
        float fx = joints[foot].x;
        body.Block(foot, V(fx - 1.4f * s, 0, -1.6f * s), V(fx + 1.4f * s, 2.4f * s, 4.8f * s), BOOTS_R, 0.9f);
    }
    // The marker, held in the ready stance: built where it is held, then bound to the right
    // forearm's bind space.
    {
        std::array<Xform, BONES> readyWorld = WorldOf(Ready(), joints);
        Xform toBind = readyWorld[FORE_R].Inverse();
        Vector3 hand = readyWorld[FORE_R].Apply(V(joints[FORE_R].x + 0.2f, 20.6f * s, 0));
        size_t before = mesh.positions.size();
        body.Block(FORE_R, hand + V(-1.1f, -0.6f, -3.0f), hand + V(1.1f, 1.9f, 6.5f), GEAR_R);               // body
        body.Limb(FORE_R, hand + V(0, 1.2f, 6.5f), hand + V(0, 1.2f, 11.5f), 0.6f, 0.55f, 6, GEAR_R, true);  // barrel
        body.Block(FORE_R, hand + V(-1.3f, 1.9f, -1.0f), hand + V(1.3f, 5.2f, 3.0f), GEAR_R, 0.7f);          // hopper
        body.Block(FORE_R, hand + V(-0.6f, -3.2f, -0.8f), hand + V(0.6f, -0.6f, 0.6f), GEAR_R);              // grip
        for (size_t i = before; i < mesh.positions.size(); ++i) mesh.positions[i] = toBind.Apply(mesh.positions[i]);
    }

    // Bind vertices; the model's vertices are the ready stance of frame 0.
    std::vector<Vector3> bind = mesh.positions;
    const float lift = -22.5f;  // the figure's middle at the origin, as the animation centres it
    auto posed = [&](const Pose& pose) {
        std::array<Xform, BONES> world = WorldOf(pose, joints);
        std::vector<Vector3> p(bind.size());
        for (size_t i = 0; i < bind.size(); ++i) {
            Vector3 c = world[bones[i]].Apply(bind[i]) + V(0, lift, 0);
            // Character space to model space: forward (+z) becomes -x, except for the third
            // character, which faces +z.
            p[i] = index == 2 ? c : V(-c.z, c.y, c.x);
        }
        return p;
    };
    mesh.positions = posed(FramePose(0));

    // The welded mesh: one vertex per distinct position, in first-seen order; each must move
    // with one bone only.
    std::vector<int> remap;
    size_t welded = WeldedVertexCount(mesh, 0.0001f, &remap);
    std::vector<int> firstOf(welded, -1);
    for (size_t i = 0; i < remap.size(); ++i) {
        int w = remap[i];
        if (firstOf[w] < 0) {
            firstOf[w] = static_cast<int>(i);
        } else if (bones[firstOf[w]] != bones[i]) {
            throw std::runtime_error("a welded character vertex is shared by two bones");
        }
    }
    out.animation.vertexCount = static_cast<int>(welded);
    for (int f = 0; f < CHARACTER_FRAMES; ++f) {
        std::vector<Vector3> p = posed(FramePose(f));
        std::vector<Vector3> frame(welded);
        for (size_t w = 0; w < welded; ++w) frame[w] = p[firstOf[w]];
        out.animation.frames.push_back(std::move(frame));
    }
    return out;
}

}  // namespace content

namespace content {

namespace {

struct Look {
    Colour skin, hair, pants1, pants2, pants3, boots, gloves;
    bool gloved;
};

Look LookOf(int index) {
    switch (index) {
        case 0:
            return {Colour(0.85f, 0.66f, 0.52f), Colour(0.25f, 0.2f, 0.15f),
                    Colour(0.3f, 0.33f, 0.2f),   Colour(0.2f, 0.22f, 0.14f),
                    Colour(0.42f, 0.38f, 0.28f), Colour(0.15f, 0.12f, 0.1f),
                    Colour(0.08f, 0.08f, 0.08f), true};
        case 1:
            return {Colour(0.55f, 0.38f, 0.26f), Colour(0.08f, 0.07f, 0.06f),
                    Colour(0.25f, 0.27f, 0.3f),  Colour(0.15f, 0.16f, 0.2f),
                    Colour(0.38f, 0.4f, 0.44f),  Colour(0.1f, 0.1f, 0.1f),
                    Colour(0.55f, 0.38f, 0.26f), false};
        case 2:
            return {Colour(0.9f, 0.72f, 0.6f),   Colour(0.75f, 0.55f, 0.25f),
                    Colour(0.35f, 0.28f, 0.22f), Colour(0.22f, 0.18f, 0.14f),
                    Colour(0.5f, 0.42f, 0.32f),  Colour(0.2f, 0.14f, 0.1f),
                    Colour(0.1f, 0.1f, 0.12f),   true};
        case 3:
            return {Colour(0.7f, 0.52f, 0.4f),   Colour(0.35f, 0.12f, 0.08f),
                    Colour(0.2f, 0.25f, 0.3f),   Colour(0.12f, 0.15f, 0.2f),
                    Colour(0.32f, 0.36f, 0.42f), Colour(0.12f, 0.1f, 0.12f),
                    Colour(0.7f, 0.52f, 0.4f),   false};
        default:
            // The shared skins: nothing of one character (no cap, no hair colour or skin tone of
            // its own), dark hair, gloved hands and plain olive trousers, so they suit any model.
            return {Colour(0.76f, 0.58f, 0.46f), Colour(0.16f, 0.12f, 0.1f),
                    Colour(0.3f, 0.31f, 0.24f),  Colour(0.24f, 0.25f, 0.19f),
                    Colour(0.36f, 0.36f, 0.3f),  Colour(0.13f, 0.11f, 0.1f),
                    Colour(0.1f, 0.1f, 0.1f),    true};
    }
}

void FillRegion(Picture& p, float u0, float v0, float u1, float v1, const std::function<Colour(float, float)>& f) {
    int x0 = static_cast<int>(u0 * p.Width()), x1 = static_cast<int>(u1 * p.Width());
    int y0 = static_cast<int>(v0 * p.Height()), y1 = static_cast<int>(v1 * p.Height());
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) p.Set(x, y, f((x - x0 + 0.5f) / (x1 - x0), (y - y0 + 0.5f) / (y1 - y0)));
}

}  // namespace

Picture CharacterSkin(int index, int team) {
    Look look = LookOf(index);
    Colour jersey = team == 0   ? Colour(0.8f, 0.1f, 0.08f)
                    : team == 1 ? Colour(0.1f, 0.22f, 0.8f)
                                : Colour(0.55f, 0.55f, 0.48f);
    Colour trim = team == 2 ? Colour(0.3f, 0.3f, 0.28f) : Colour(0.95f, 0.95f, 0.95f);
    Picture p(256, 256);
    uint32_t seed = 4000 + static_cast<uint32_t>(index) * 10;
    auto grain = [&](float u, float v, float k) {
        return 0.9f + 0.2f * Fbm(u * k, v * k, static_cast<int>(k), 3, seed);
    };
    // Head: skin, with the paintball mask over eyes and mouth at the front (middle of the region).
    FillRegion(p, 0, 0, 0.5f, 0.25f, [&](float u, float v) {
        Colour c = look.skin * grain(u, v, 8);
        float front = std::fabs(u - 0.5f);
        if (front < 0.2f && v > 0.36f && v < 0.52f)
            c = front < 0.17f && v > 0.38f && v < 0.5f ? Colour(0.2f, 0.5f, 0.6f) : Colour(0.1f, 0.1f, 0.1f);
        if (front < 0.12f && v > 0.56f && v < 0.72f) c = Colour(0.12f, 0.12f, 0.12f);
        if (front > 0.2f && front < 0.3f && v > 0.4f && v < 0.48f) c = Colour(0.1f, 0.1f, 0.1f);  // strap
        return c;
    });
    // Hair or cap.
    FillRegion(p, 0.5f, 0, 1, 0.25f, [&](float u, float v) {
        if (index == 0) return Mix(jersey, jersey * 0.6f, v) * grain(u, v, 16);  // cap in the team's colour
        float streak = 0.85f + 0.3f * TileNoise(u * 64, v * 4, 64, seed + 1);
        return look.hair * streak;
    });
    // Torso: jersey with shoulder trim and a team badge front and back.
    FillRegion(p, 0, 0.25f, 0.5f, 0.625f, [&](float u, float v) {
        Colour c = jersey * grain(u, v, 16);
        if (v < 0.12f) c = trim;
        if (std::fabs(v - 0.55f) < 0.04f) c = trim * 0.9f;
        float bu = std::fmod(u, 0.5f) / 0.5f;
        float badge = std::hypot((bu - 0.5f) * 1.6f, v - 0.35f);
        if (badge < 0.12f) c = badge < 0.08f ? trim : jersey * 0.5f;
        if (v > 0.85f) c = Colour(0.12f, 0.1f, 0.08f);  // belt
        return c;
    });
    // Sleeves, then hands (gloves for some).
    FillRegion(p, 0.5f, 0.25f, 1, 0.5f, [&](float u, float v) {
        Colour c = jersey * grain(u, v, 16);
        if (v > 0.8f) c = trim;
        return c;
    });
    FillRegion(p, 0.5f, 0.5f, 1, 0.625f,
               [&](float u, float v) { return (look.gloved ? look.gloves : look.skin) * grain(u, v, 8); });
    // Trousers in a camouflage of three tones.
    FillRegion(p, 0, 0.625f, 0.5f, 1, [&](float u, float v) {
        float a = Fbm(u * 4, v * 4, 4, 4, seed + 2), b = Fbm(u * 4, v * 4, 4, 4, seed + 3);
        Colour c = a > 0.55f ? look.pants2 : b > 0.56f ? look.pants3 : look.pants1;
        return c * grain(u, v, 16);
    });
    FillRegion(p, 0.5f, 0.625f, 0.75f, 1, [&](float u, float v) {
        Colour c = look.boots * grain(u, v, 8);
        if (v > 0.85f) c = Colour(0.05f, 0.05f, 0.05f);
        return c;
    });
    // The marker: dark metal with a stripe of the team's colour.
    FillRegion(p, 0.75f, 0.625f, 1, 1, [&](float u, float v) {
        Colour c = Colour(0.22f, 0.23f, 0.25f) * grain(u, v, 16);
        if (std::fabs(v - 0.5f) < 0.06f) c = jersey;
        return c;
    });
    return p;
}

}  // namespace content
