// Meshes lit by each kind of light, pre-lit meshes and fog, against the rules of the device
// header evaluated here on their own, and as golden frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "driver_fixture.h"
#include "engine/matrix4.h"
#include "live_programs.h"

namespace {

// The most lights one draw takes.
constexpr int MAX_DRAW_LIGHTS = 8;

struct LightCase {
    const char* name;
    int32_t kind;
    Vector3 position;   // world row 3
    Vector3 direction;  // world row 2
    float intensity, range;
    float expected;  // light added at the quad's corners
};

// The quad lies at z = 10 with corners at (+-4, +-4); normal -z. A light on the z axis
// lights the four corners alike, so the whole quad has their colour.
float PointTerm(Vector3 light, float intensity, float range) {
    float lx = light.x - 4, ly = light.y - 4, lz = light.z - 10;
    float d = std::sqrt(lx * lx + ly * ly + lz * lz);
    float k = -lz;  // L . n with n = (0, 0, -1)
    if (k <= 0) return 0;
    float c = intensity * (k / d) * (1 - d / range);
    return c > 0 ? c : 0;
}

class LightingTest : public DriverTest {
protected:
    // One frame over `background` of a mesh under `world`, seen by LookForward's camera and
    // lit by `lights` over `ambient`.
    Frame MeshFrame(Mesh* mesh, Vector3 ambient, std::initializer_list<LightNode*> lights = {},
                    const Matrix4& world = Matrix4(), Vector3 background = {}) {
        BeginFrame(background.x, background.y, background.z);
        LookForward();
        device->SetWorldMatrix(&world);
        device->ambient = ambient;
        device->ClearLights();
        for (LightNode* light : lights) device->AddLight(light);
        device->DrawMesh(mesh);
        EndFrame();
        return Grab();
    }
};

TEST_F(LightingTest, EachLightKindAddsItsTerm) {
    const LightCase cases[] = {
        {"directional facing", LIGHT_DIRECTIONAL, {0, 0, 0}, {0, -0.6f, -0.8f}, 1, 100, 0.8f},
        {"directional turned away", LIGHT_DIRECTIONAL, {0, 0, 0}, {0, 0, 1}, 1, 100, 0},
        {"directional at right angles", LIGHT_DIRECTIONAL, {0, 0, 0}, {1, 0, 0}, 1, 100, 0},
        {"point in front", LIGHT_POINT, {0, 0, 5}, {0, 0, 1}, 1, 20, PointTerm({0, 0, 5}, 1, 20)},
        {"point strong", LIGHT_POINT, {0, 0, 8}, {0, 0, 1}, 2, 50, PointTerm({0, 0, 8}, 2, 50)},
        {"point behind the face", LIGHT_POINT, {0, 0, 15}, {0, 0, 1}, 1, 100, 0},
        {"point out of range", LIGHT_POINT, {0, 0, 0}, {0, 0, 1}, 1, 9, 0},
        {"light off", LIGHT_OFF, {0, 0, 5}, {0, 0, -1}, 1, 100, 0},
    };
    Material m;
    m.SetColour(0.8f, 0.6f, 0.4f);
    auto mesh = QuadMesh(-4, -4, 4, 4, 10, &m);
    for (const LightCase& c : cases) {
        SCOPED_TRACE(c.name);
        LightNode light;
        light.lightKind = c.kind;
        light.world.SetRow(2, c.direction);
        light.world.SetRow(3, c.position);
        light.intensity = c.intensity;
        light.range = c.range;
        light.colour = {1, 1, 1};

        Frame f = MeshFrame(mesh.get(), {0.1f, 0.1f, 0.1f}, {&light});
        float l = 0.1f + c.expected;
        EXPECT_TRUE(PixelNear(f, W / 2, H / 2, 0.8f * l, 0.6f * l, 0.4f * l));
    }
}

TEST_F(LightingTest, LightsAddUpAndAreCopiedWhenAdded) {
    Material m;
    m.SetColour(0.5f, 0.5f, 0.5f);
    auto mesh = QuadMesh(-4, -4, 4, 4, 10, &m);
    DirectionalLight a, b;
    a.world.SetRow(2, {0, 0, -1});
    a.colour = {1, 0, 0};
    b.world.SetRow(2, {0, 0, -1});
    b.colour = {0.4f, 0.4f, 0};

    BeginFrame();
    LookForward();
    device->ambient = {0, 0, 0.2f};
    device->ClearLights();
    device->AddLight(&a);
    device->AddLight(&b);
    b.colour = {0, 0, 0};  // changed after the call: the device drew with its copy
    device->DrawMesh(mesh.get());
    EndFrame();
    EXPECT_TRUE(PixelNear(Grab(), W / 2, H / 2, 0.5f * 1.4f, 0.5f * 0.4f, 0.5f * 0.2f));

    // ClearLights leaves the ambient colour, read again at every draw.
    EXPECT_TRUE(PixelNear(MeshFrame(mesh.get(), {0.4f, 0.4f, 0.4f}), W / 2, H / 2, 0.2f, 0.2f, 0.2f));
}

// Every mix of directional and point lights up to the eight a draw takes, one after another
// on the same device, each light adding its own term; a ninth is dropped.
TEST_F(LightingTest, EveryNumberOfEachKindOfLightAddsUp) {
    Material m;
    m.SetColour(1, 1, 1);
    auto mesh = QuadMesh(-4, -4, 4, 4, 10, &m);
    std::vector<DirectionalLight> suns(MAX_DRAW_LIGHTS);
    std::vector<PointLight> lamps(MAX_DRAW_LIGHTS + 1);
    for (DirectionalLight& sun : suns) {
        sun.world.SetRow(2, {0, 0, -1});
        sun.colour = {0.08f, 0, 0};
    }
    for (PointLight& lamp : lamps) {
        lamp.world.SetRow(3, {0, 0, 5});
        lamp.intensity = 1;
        lamp.range = 20;
        lamp.colour = {0, 0.08f, 0.04f};
    }
    const float term = PointTerm({0, 0, 5}, 1, 20);
    for (int d = 0; d <= MAX_DRAW_LIGHTS; ++d)
        for (int p = 0; d + p <= MAX_DRAW_LIGHTS + 1 && p <= MAX_DRAW_LIGHTS; ++p) {
            SCOPED_TRACE(testing::Message() << d << " directional, " << p << " point");
            BeginFrame();
            LookForward();
            device->ambient = {0.1f, 0.1f, 0.1f};
            device->ClearLights();
            for (int i = 0; i < d; ++i) device->AddLight(&suns[size_t(i)]);
            for (int i = 0; i < p; ++i) device->AddLight(&lamps[size_t(i)]);
            device->DrawMesh(mesh.get());
            EndFrame();
            const int drawnPoint = std::min(p, MAX_DRAW_LIGHTS - d);
            EXPECT_TRUE(PixelNear(Grab(), W / 2, H / 2, 0.1f + 0.08f * float(d),
                                  0.1f + 0.08f * term * float(drawnPoint), 0.1f + 0.04f * term * float(drawnPoint)));
        }
}

TEST_F(LightingTest, ShadeModeZeroIsUnlitAndFlatUsesTheFaceNormal) {
    Material m;
    m.SetColour(0.3f, 0.6f, 0.9f);
    m.SetShadeMode(0);
    auto mesh = QuadMesh(-4, -4, 4, 4, 10, &m);
    EXPECT_TRUE(PixelNear(MeshFrame(mesh.get(), {0, 0, 0}), W / 2, H / 2, 0.3f, 0.6f, 0.9f));

    // Vertex normals turned away, the face normal toward the light.
    m.SetShadeMode(1);
    m.SetColour(1, 1, 1);
    for (int i = 0; i < 4; ++i) mesh->vertices[i].normal = {0, 0, 1};
    DirectionalLight light;
    light.world.SetRow(2, {0, 0, -1});
    EXPECT_TRUE(PixelNear(MeshFrame(mesh.get(), {0, 0, 0}, {&light}), W / 2, H / 2, 1, 1, 1));
    m.SetShadeMode(2);
    EXPECT_TRUE(PixelNear(MeshFrame(mesh.get(), {0, 0, 0}, {&light}), W / 2, H / 2, 0, 0, 0))
        << "smooth shading uses the vertex normals";
}

TEST_F(LightingTest, PrelitMeshIsBrightWithLightsOff) {
    Material m;
    m.SetColour(0.5f, 0.5f, 0.5f);
    auto mesh = QuadMesh(-4, -4, 4, 4, 10, &m);
    for (int i = 0; i < 4; ++i) {
        mesh->vertices[i].r = 0.7f;
        mesh->vertices[i].g = 0.5f;
        mesh->vertices[i].b = 0.1f;
    }
    EXPECT_TRUE(PixelNear(MeshFrame(mesh.get(), {0, 0, 0}), W / 2, H / 2, 0.7f, 0.5f, 0.1f));

    // The baked colour adds to the lit colour and the sum is clamped.
    EXPECT_TRUE(PixelNear(MeshFrame(mesh.get(), {0.6f, 0.2f, 0.2f}), W / 2, H / 2, 1.0f, 0.6f, 0.2f));
}

// One mesh of two materials, a quad of each side by side, and a vertex no polygon has: the
// baked colour of some of its vertices reaches exactly the polygons whose corners carry it,
// whichever material's they are, and a colour on the unused vertex changes nothing.
TEST_F(LightingTest, BakedColourOfSomeVerticesOfATwoMaterialMesh) {
    Material left, right;
    left.SetColour(1, 0, 0);
    right.SetColour(0, 0, 1);
    struct ColourCase {
        const char* name;
        int first, count;  // the vertices given green
        float leftGreen, rightGreen;
    };
    const ColourCase cases[] = {
        {"none", 0, 0, 0, 0},
        {"the first material's corners", 0, 4, 0.5f, 0},
        {"the second material's corners", 4, 4, 0, 0.5f},
        {"both materials' corners", 0, 8, 0.5f, 0.5f},
        {"the vertex no polygon has", 8, 1, 0, 0},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = std::make_unique<Mesh>(9, 4);
        const float xs[2][2] = {{-4, 0}, {0, 4}};
        for (int side = 0; side < 2; ++side) {
            const float x[4] = {xs[side][0], xs[side][1], xs[side][1], xs[side][0]};
            const float y[4] = {4, 4, -4, -4};
            for (int k = 0; k < 4; ++k) {
                MeshVertex& v = mesh->vertices[side * 4 + k];
                v.position = {x[k], y[k], 10};
                v.normal = {0, 0, -1};
            }
            const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (int t = 0; t < 2; ++t) {
                Polygon& p = mesh->polygons[side * 2 + t];
                for (int k = 0; k < 3; ++k) p.corners[k] = &mesh->vertices[side * 4 + tris[t][k]];
                p.material = side ? &right : &left;
                p.normal = {0, 0, -1};
            }
        }
        mesh->vertices[8].position = {0, 0, 10};
        for (int i = c.first; i < c.first + c.count; ++i) mesh->vertices[i].g = 0.5f;
        Frame f = MeshFrame(mesh.get(), {0.2f, 0.2f, 0.2f});
        EXPECT_TRUE(PixelNear(f, W / 2 - 6, H / 2, 0.2f, c.leftGreen, 0));
        EXPECT_TRUE(PixelNear(f, W / 2 + 6, H / 2, 0, c.rightGreen, 0.2f));
    }
}

// Four columns of one mesh, written in this order: two triangles and a four-corner polygon of
// one material, two triangles of another, a triangle with a corner in another mesh and two
// more triangles of the first. Each column shows its own material.
TEST_F(LightingTest, TrianglesAndLargerPolygonsOfAMeshEachDrawInTheirPlace) {
    Material red, blue;
    red.SetColour(1, 0, 0);
    blue.SetColour(0, 0, 1);
    auto mesh = std::make_unique<Mesh>(16, 8);
    auto other = QuadMesh(-1, -1, 1, 1, 10, &red);
    for (int column = 0; column < 4; ++column) {
        const float x0 = -4.0f + 2.0f * float(column), x1 = x0 + 2;
        const float x[4] = {x0, x1, x1, x0}, y[4] = {4, 4, -4, -4};
        for (int k = 0; k < 4; ++k) {
            MeshVertex& v = mesh->vertices[column * 4 + k];
            v.position = {x[k], y[k], 10};
            v.normal = {0, 0, -1};
        }
    }
    int next = 0;
    auto add = [&](int column, std::initializer_list<int> corners, Material* material) {
        Polygon& p = mesh->polygons[next++];
        p.Resize(int32_t(corners.size()));
        int k = 0;
        for (int c : corners) {
            p.corners[k] = &mesh->vertices[column * 4 + c];
            p.uv[k] = p.uv2[k] = {0, 0};
            ++k;
        }
        p.material = material;
        p.normal = {0, 0, -1};
    };
    add(0, {0, 1, 2}, &red);
    add(0, {0, 2, 3}, &red);
    add(1, {0, 1, 2, 3}, &red);
    add(2, {0, 1, 2}, &blue);
    add(2, {0, 2, 3}, &blue);
    add(3, {0, 1, 2}, &red);
    mesh->polygons[next - 1].corners[1] = &other->vertices[1];
    add(3, {0, 1, 2}, &red);
    add(3, {0, 2, 3}, &red);
    Frame f = MeshFrame(mesh.get(), {1, 1, 1});
    const float columnX[4] = {-3, -1, 1, 3};
    for (int column = 0; column < 4; ++column) {
        SCOPED_TRACE(::testing::Message() << "column " << column);
        // x = 0 at the centre, 3.6 pixels a unit at depth 10.
        const int x = W / 2 + int(std::lround(columnX[column] * 3.6f));
        EXPECT_TRUE(PixelNear(f, x, H / 2, column == 2 ? 0 : 1, 0, column == 2 ? 1 : 0));
    }
    EXPECT_EQ(device->polygonsDrawn, 7);
    EXPECT_EQ(device->polygonsRejected, 1);
}

TEST_F(LightingTest, AlphaOfMaterialAndVerticesAdd) {
    // The sky's cloud layer: material alpha 0, alpha in the vertices.
    Material m;
    m.SetColour(1, 1, 1);
    m.SetShadeMode(0);
    m.alpha = 0;
    m.SetBlend(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
    auto mesh = QuadMesh(-4, -4, 4, 4, 10, &m);
    for (int i = 0; i < 4; ++i) mesh->vertices[i].alpha = 0.25f;
    EXPECT_TRUE(PixelNear(MeshFrame(mesh.get(), {0, 0, 0}), W / 2, H / 2, 0.25f, 0.25f, 0.25f));
}

TEST_F(LightingTest, FogBlendsLinearlyOverTheFarHalf) {
    Material m;
    m.SetColour(1, 0, 0);
    m.SetShadeMode(0);
    // Two quads: near (depth 20, unfogged) on the left, far (depth 80) on the right.
    auto nearQuad = QuadMesh(-8, -4, -1, 4, 20, &m);
    auto farQuad = QuadMesh(4, -16, 32, 16, 80, &m);
    FogSettings fog;
    fog.enabled = 1;
    fog.r = 0;
    fog.g = 0;
    fog.b = 1;
    BeginFrame();
    LookForward(1.0f, 1.0f, 100.0f);
    device->SetFog(&fog);
    fog.enabled = 0;  // the device keeps its own copy
    device->DrawMesh(nearQuad.get());
    device->DrawMesh(farQuad.get());
    // Depth-off primitives are never fogged.
    device->SetState(STATE_DEPTH, 0);
    device->SetMaterial(&m);
    auto v = QuadVertices(0, 0, 8, 8, 0, 1, 0, 0);
    device->DrawPolygon(v.data(), 4);
    device->SetState(STATE_DEPTH, 1);
    EndFrame();
    Frame f = Grab();
    EXPECT_TRUE(PixelNear(f, 36, 36, 1, 0, 0));
    // (100 - 80) / (100 - 50) = 0.4 of the colour is left.
    EXPECT_TRUE(PixelNear(f, 60, 36, 0.4f, 0, 0.6f));
    EXPECT_TRUE(PixelNear(f, 4, 4, 1, 0, 0));
    EXPECT_EQ(CompareWithGolden("fog", f), "");
}

// How far a matrix's rows are from unit length and right angles (squared lengths and dot
// products).
float RigidError(const Matrix4& w) {
    float e = 0;
    for (int a = 0; a < 3; ++a)
        for (int b = a; b < 3; ++b) {
            const float d = w.Row(a).Dot(w.Row(b));
            e = std::max(e, std::fabs(a == b ? d - 1 : d));
        }
    return e;
}

TEST_F(LightingTest, WorldMatricesLightTheSameWorld) {
    // One grid in the world drawn five ways: from world coordinates, from its own space
    // under a turn and a move (lit in its own space), under a turn built up as a player's
    // heading is, one small turn a frame, which gathers rounding (lit in its own space too),
    // under a scale (lit in the world) and under a scale and a turn (in the world).
    Material m;
    m.SetColour(0.9f, 0.9f, 0.9f);
    Matrix4 rigid = RotationMatrix(0, 0, 1.5707964f);
    rigid.SetRow(3, {0, 0, 10});
    Matrix4 scaled = ScaleMatrix(2, 0.5f, 1);
    scaled.SetRow(3, {0, 0, 10});
    auto inWorld = GridMesh(-4, -3, 4, 3, 0, 6, &m);
    auto underRigid = GridMesh(-4, -3, 4, 3, 0, 6, &m);
    auto underScale = GridMesh(-4, -3, 4, 3, 0, 6, &m);
    for (int i = 0; i < inWorld->vertexCount; ++i) {
        Vector3 p = underRigid->vertices[i].position.Transformed(rigid);
        inWorld->vertices[i].position = p;
        underScale->vertices[i].position = {p.x / 2, p.y / 0.5f, p.z - 10};
    }
    PointLight point;
    point.world.SetRow(3, {3, 1, 6});
    point.range = 15;
    DirectionalLight sun;
    sun.world.SetRow(2, {0.3f, 0.2f, -0.9f});
    sun.colour = {0.2f, 0.2f, 0.2f};
    auto draw = [&](Mesh* mesh, const Matrix4& world) {
        return MeshFrame(mesh, {0.05f, 0.05f, 0.05f}, {&point, &sun}, world);
    };
    // An uneven scale followed by a turn about all three axes: the grid's own plane is
    // tilted, and its normals reach the world only through the inverse transpose.
    const Vector3 stretch{2, 0.5f, 1.5f};
    const Matrix4 turn = RotationMatrix(0.5f, 0.7f, 0.3f), back = TransposeRotation(turn);
    Matrix4 skewed = MatrixProduct(ScaleMatrix(stretch.x, stretch.y, stretch.z), turn);
    skewed.SetRow(3, {0, 0, 10});
    auto underSkew = GridMesh(-4, -3, 4, 3, 0, 6, &m);
    for (int i = 0; i < inWorld->vertexCount; ++i) {
        Vector3 p = RotatedVector(inWorld->vertices[i].position.Minus({0, 0, 10}), back);
        underSkew->vertices[i].position = {p.x / stretch.x, p.y / stretch.y, p.z / stretch.z};
    }
    Vector3 n = RotatedVector({0, 0, -1}, back);
    n = NormalizedVector({n.x * stretch.x, n.y * stretch.y, n.z * stretch.z});
    for (int i = 0; i < underSkew->vertexCount; ++i) underSkew->vertices[i].normal = n;
    for (int i = 0; i < underSkew->polygonCount; ++i) underSkew->polygons[i].normal = n;

    // 40000 frames of the same turn about z: about seven minutes at 100 frames a second.
    Matrix4 heading;
    for (int frame = 0; frame < 40000; ++frame) heading = MatrixProduct(RotationMatrix(0, 0, 0.0731f), heading);
    ASSERT_GT(RigidError(heading), 1e-3f) << "the heading gathered rounding";
    Matrix4 back3x3;
    back3x3.SetInverse3x3Of(heading);
    heading.SetRow(3, {0, 0, 10});
    auto underHeading = GridMesh(-4, -3, 4, 3, 0, 6, &m);
    for (int i = 0; i < inWorld->vertexCount; ++i)
        underHeading->vertices[i].position = RotatedVector(inWorld->vertices[i].position.Minus({0, 0, 10}), back3x3);

    Frame a = draw(inWorld.get(), Matrix4()), b = draw(underRigid.get(), rigid);
    // The heading draws with the program the turn drew with: none is made for it.
    const int programs = LiveProgramsAndShaders();
    Frame e = draw(underHeading.get(), heading);
    EXPECT_EQ(LiveProgramsAndShaders(), programs) << "a program made for a heading that gathered rounding";
    Frame c = draw(underScale.get(), scaled), d = draw(underSkew.get(), skewed);
    // The light stands right of the centre: that side is brighter.
    EXPECT_GT(a.At(56, 36)[2], a.At(40, 36)[2] + 20);
    int worstB = 0, worstC = 0, worstD = 0, worstE = 0;
    for (size_t i = 0; i < a.bgr.size(); ++i) {
        worstB = std::max(worstB, std::abs(int(a.bgr[i]) - int(b.bgr[i])));
        worstC = std::max(worstC, std::abs(int(a.bgr[i]) - int(c.bgr[i])));
        worstD = std::max(worstD, std::abs(int(a.bgr[i]) - int(d.bgr[i])));
        worstE = std::max(worstE, std::abs(int(a.bgr[i]) - int(e.bgr[i])));
    }
    EXPECT_LE(worstB, 3) << "lit in its own space under a rigid world matrix";
    EXPECT_LE(worstE, 3) << "lit in its own space under a heading that gathered rounding";
    EXPECT_LE(worstC, 3) << "lit in the world under a scaling one";
    EXPECT_LE(worstD, 3) << "lit in the world under a turned and unevenly scaled one";
}

TEST_F(LightingTest, GoldenLitGrid) {
    Material m;
    m.SetColour(0.9f, 0.8f, 0.7f);
    auto grid = GridMesh(-6, -4.5f, 6, 4.5f, 10, 8, &m);
    PointLight point;
    point.world.SetRow(3, {-3, 2, 6});
    point.intensity = 1.5f;
    point.range = 14;
    point.colour = {1, 0.6f, 0.3f};
    DirectionalLight sun;
    sun.world.SetRow(2, {0.3f, 0, -0.95f});
    sun.colour = {0.1f, 0.2f, 0.4f};
    Frame f = MeshFrame(grid.get(), {0.05f, 0.05f, 0.05f}, {&point, &sun}, Matrix4(), {0.1f, 0.1f, 0.1f});
    // At grid vertices the colour is the header's per-vertex rule: material x (ambient +
    // sun + point), clamped; normals -z.
    const Vector3 n{0, 0, -1}, sunDirection = NormalizedVector({0.3f, 0, -0.95f});
    for (int vertex : {40, 30, 50, 24, 58}) {
        const Vector3 p = grid->vertices[vertex].position;
        SCOPED_TRACE(::testing::Message() << "vertex at " << p.x << ", " << p.y);
        Vector3 toLight = Vector3(-3, 2, 6).Minus(p);
        float d = toLight.Length();
        float k = std::max(0.0f, toLight.Dot(n) / d);
        float pointTerm = std::max(0.0f, 1.5f * k * (1 - d / 14));
        float sunTerm = std::max(0.0f, sunDirection.Dot(n));
        float light[3] = {0.05f + pointTerm * 1 + sunTerm * 0.1f, 0.05f + pointTerm * 0.6f + sunTerm * 0.2f,
                          0.05f + pointTerm * 0.3f + sunTerm * 0.4f};
        // The vertex lies on a pixel corner: the four pixels around it average to about its
        // colour (the triangles around it differ in slope, hence the margin).
        Vector3 screen;
        device->Project(&screen, &p);
        int x = int(std::lround(screen.x)), y = int(std::lround(screen.y));
        const float want[3] = {std::min(1.0f, 0.7f * light[2]), std::min(1.0f, 0.8f * light[1]),
                               std::min(1.0f, 0.9f * light[0])};  // blue, green, red
        for (int c = 0; c < 3; ++c) {
            float mean = float(f.At(x - 1, y - 1)[c] + f.At(x, y - 1)[c] + f.At(x - 1, y)[c] + f.At(x, y)[c]) / 4;
            EXPECT_NEAR(mean, want[c] * 255, 6) << "channel " << c << " (blue first)";
        }
    }
    EXPECT_EQ(CompareWithGolden("lit_grid", f), "");
}

}  // namespace
