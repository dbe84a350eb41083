// Immediate primitives in both depth states, DrawRect overlays, and Project against the
// pixels a vertex lands on.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "driver_fixture.h"
#include "engine/matrix4.h"
#include "engine/screen_rect.h"

namespace {

class PrimitivesTest : public DriverTest {
protected:
    // The box of pixels that are not the background.
    struct Box {
        // Starts inside out, so the first covered pixel sets all four edges; a frame without one
        // keeps x1 and y1 at -1.
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    };
    static Box Covered(const Frame& f) {
        Box b;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const uint8_t* p = f.At(x, y);
                // The sum of the three colour bytes decides, so white at 765 counts and the black
                // background does not. Both far edges are inclusive.
                if (p[0] + p[1] + p[2] > 60) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x);
                    b.y1 = std::max(b.y1, y);
                }
            }
        return b;
    }
};

TEST_F(PrimitivesTest, DepthOffPrimitivesAreWindowPixels) {
    BeginFrame();
    // With the depth state off, vertex x and y are window pixels, and the quad's z of 500 below
    // has no effect.
    device->SetState(STATE_DEPTH, 0);
    Material m;
    device->SetMaterial(&m);
    // Whatever the matrices and the viewport say.
    Matrix4 moved = TranslationMatrix(100, 100, 100);
    device->SetWorldMatrix(&moved);
    device->SetViewportRect(30, 30, 10, 10);
    // Edges at 10 and 30 take in the pixel centres 10.5 to 29.5, so columns 10 to 29 are filled;
    // rows 10 to 19 follow the same way.
    auto quad = QuadVertices(10, 10, 30, 20, 500, 1, 0, 0);
    device->DrawPolygon(quad.data(), 4);
    Vertex line[2] = {MakeVertex(40.5f, 5.5f, 0, 0, 1, 0), MakeVertex(80.5f, 5.5f, 0, 0, 1, 0)};
    device->DrawLines(line, 2);
    // A strip joins each vertex to the one before: three make a segment along row 30 and one down
    // column 80, and the null vertex ends it.
    device->Begin(PRIM_LINE_STRIP);
    Vertex strip[3] = {MakeVertex(60.5f, 30.5f, 0, 0, 0, 1), MakeVertex(80.5f, 30.5f, 0, 0, 0, 1),
                       MakeVertex(80.5f, 60.5f, 0, 0, 0, 1)};
    for (const Vertex& v : strip) device->Vertex(&v);
    device->Vertex(nullptr);
    device->Begin(PRIM_LINES);
    Vertex pair[2] = {MakeVertex(5.5f, 40.5f, 0, 1, 1, 0), MakeVertex(5.5f, 60.5f, 0, 1, 1, 0)};
    device->Vertex(&pair[0]);
    device->Vertex(&pair[1]);
    device->Vertex(nullptr);
    device->Begin(PRIM_POLYGON);
    Vertex tri[3] = {MakeVertex(20, 40, 0, 1, 1, 1), MakeVertex(40, 40, 0, 1, 1, 1), MakeVertex(20, 60, 0, 1, 1, 1)};
    for (const Vertex& v : tri) device->Vertex(&v);
    device->Vertex(nullptr);
    EndFrame();
    Frame f = Grab();
    EXPECT_TRUE(PixelNear(f, 10, 10, 1, 0, 0));
    EXPECT_TRUE(PixelNear(f, 29, 19, 1, 0, 0));
    EXPECT_TRUE(PixelNear(f, 30, 19, 0, 0, 0)) << "x = 30 is outside";
    EXPECT_TRUE(PixelNear(f, 29, 20, 0, 0, 0)) << "y = 20 is outside";
    EXPECT_TRUE(PixelNear(f, 41, 5, 0, 1, 0));
    EXPECT_TRUE(PixelNear(f, 79, 5, 0, 1, 0));
    EXPECT_TRUE(PixelNear(f, 70, 30, 0, 0, 1));
    EXPECT_TRUE(PixelNear(f, 80, 45, 0, 0, 1));
    EXPECT_TRUE(PixelNear(f, 5, 50, 1, 1, 0));
    // The slanted side is x + y = 80: the centre of (22, 42) sums to 65 and is inside, that of
    // (38, 58) sums to 97 and is not.
    EXPECT_TRUE(PixelNear(f, 22, 42, 1, 1, 1));
    EXPECT_TRUE(PixelNear(f, 38, 58, 0, 0, 0));
    EXPECT_EQ(CompareWithGolden("depth_off_primitives", f), "");
}

TEST_F(PrimitivesTest, DepthOnPrimitivesAreDepthTestedAndFogged) {
    Material wallMaterial;
    wallMaterial.SetColour(0, 0, 1);
    wallMaterial.SetShadeMode(0);
    // At 1.8 pixels a unit the wall spans about x 44.4 to 66 and y 18 to 54, which leaves part of
    // the lines to the left of it.
    auto wall = QuadMesh(-2, -10, 10, 10, 20, &wallMaterial);
    BeginFrame();
    LookForward();
    device->DrawMesh(wall.get());
    Material plain;
    device->SetMaterial(&plain);
    // A horizontal line at depth 30, half behind the wall; one at depth 10, in front.
    Vertex behind[2] = {MakeVertex(-12, 1, 30, 1, 0, 0), MakeVertex(12, 1, 30, 1, 0, 0)};
    device->DrawLines(behind, 2);
    device->Begin(PRIM_LINE_STRIP);
    Vertex front[2] = {MakeVertex(-4, -1, 10, 0, 1, 0), MakeVertex(4, -1, 10, 0, 1, 0)};
    device->Vertex(&front[0]);
    device->Vertex(&front[1]);
    device->Vertex(nullptr);
    // A polygon at depth 15 over the wall's left edge.
    auto poly = QuadVertices(-3, -6, -1, -4, 15, 1, 1, 0);
    device->DrawPolygon(poly.data(), 4);
    EndFrame();
    Frame f = Grab();
    // Screen scale at depth d: 36 / d pixels a unit; centre (48, 36).
    int yBehind = int(36 - 1 * 36.0f / 30);
    // At depth 30 a unit is 1.2 pixels, so the line runs from x 33.6 to 62.4: column 40 is clear
    // of the wall and column 56 is behind it.
    EXPECT_TRUE(PixelNear(f, 48 - 8, yBehind, 1, 0, 0)) << "left of the wall the line shows";
    EXPECT_TRUE(PixelNear(f, 48 + 8, yBehind, 0, 0, 1)) << "behind the wall it is hidden";
    int yFront = int(36 + 36.0f / 10);
    EXPECT_TRUE(PixelNear(f, 48 + 5, yFront, 0, 1, 0)) << "in front of the wall it shows";
    EXPECT_TRUE(PixelNear(f, 48 - 5, int(36 + 5 * 36.0f / 15), 1, 1, 0));
    EXPECT_EQ(CompareWithGolden("depth_on_primitives", f), "");

    // Fogged like a mesh: the same polygon deep in the fog takes the fog colour.
    FogSettings fog;
    fog.enabled = 1;
    fog.r = fog.g = fog.b = 1;
    fog.start = 0;
    // A range this short puts depth 15 wholly in the fog, so the yellow polygon has to come out
    // white.
    fog.end = 0.15f;
    BeginFrame();
    LookForward();
    device->SetFog(&fog);
    device->SetMaterial(&plain);
    device->DrawPolygon(poly.data(), 4);
    EndFrame();
    EXPECT_TRUE(PixelNear(Grab(), 48 - 5, int(36 + 5 * 36.0f / 15), 1, 1, 1));
}

TEST_F(PrimitivesTest, BackdropStateDrawsWithoutDepth) {
    // The sky: drawn with the backdrop state off, in the order given, leaving the depth
    // buffer to the level drawn after it.
    Material blue, red, green;
    // Naming std::tuple in the first entry gives the list its element type, so the others can be
    // plain braces.
    for (auto [m, r, g, b] : {std::tuple{&blue, 0.f, 0.f, 1.f}, {&red, 1.f, 0.f, 0.f}, {&green, 0.f, 1.f, 0.f}}) {
        m->SetShadeMode(0);
        m->SetColour(r, g, b);
    }
    // On screen the near quad covers the whole 96 x 72 frame and the far one only x 19.2 to 48 and
    // y 28.8 to 43.2, so column 40 lies under both and column 60 under just the near one.
    auto nearSky = QuadMesh(-20, -20, 20, 20, 5, &blue);
    auto farSky = QuadMesh(-40, -10, 0, 10, 50, &red);    // left half, farther, drawn later
    auto level = QuadMesh(-40, -40, 40, 40, 30, &green);  // behind the near sky quad
    BeginFrame();
    LookForward();
    device->SetState(STATE_BACKDROP, 0);
    device->DrawMesh(nearSky.get());
    device->DrawMesh(farSky.get());
    // This frame flushes before the state goes back on. The next one does not, so its sky quad has
    // to keep the state that was set when it was drawn.
    device->Frame(FRAME_FLUSH);
    device->SetState(STATE_BACKDROP, 1);
    EndFrame();
    Frame f = Grab();
    EXPECT_TRUE(PixelNear(f, 40, 36, 1, 0, 0)) << "no depth test: the later, farther quad covers";
    EXPECT_TRUE(PixelNear(f, 60, 36, 0, 0, 1));
    BeginFrame();
    LookForward();
    device->SetState(STATE_BACKDROP, 0);
    device->DrawMesh(nearSky.get());
    device->SetState(STATE_BACKDROP, 1);
    device->DrawMesh(level.get());
    EndFrame();
    EXPECT_TRUE(PixelNear(Grab(), 60, 36, 0, 1, 0)) << "no depth written: the level shows through";
}

// The red triangle gets no closing null vertex of its own, so the pixel is red only if the second
// Begin finishes it rather than dropping its three vertices.
TEST_F(PrimitivesTest, BeginEndsAnOpenPrimitive) {
    BeginFrame();
    device->SetState(STATE_DEPTH, 0);
    Material m;
    device->SetMaterial(&m);
    device->Begin(PRIM_POLYGON);
    Vertex tri[3] = {MakeVertex(0, 0, 0, 1, 0, 0), MakeVertex(20, 0, 0, 1, 0, 0), MakeVertex(0, 20, 0, 1, 0, 0)};
    for (const Vertex& v : tri) device->Vertex(&v);
    device->Begin(PRIM_POLYGON);  // the triangle is drawn first
    device->Vertex(nullptr);      // an empty polygon draws nothing
    EndFrame();
    EXPECT_TRUE(PixelNear(Grab(), 3, 3, 1, 0, 0));
}

TEST_F(PrimitivesTest, DrawRectIsAnOverlayInWhiteWithTheMaterialAlpha) {
    // Half white over this blue gives 0.5, 0.5 and 0.5 + 0.25 = 0.75, the colour expected inside
    // the first rectangle.
    BeginFrame(0, 0, 0.5f);
    LookForward();
    Material half;
    half.alpha = 0.5f;
    half.SetBlend(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
    half.SetColour(0.1f, 0.1f, 0.1f);  // not used by rectangles
    ScreenRect rect(&half);
    rect.SetCorners(8, 8, 40, 24, 2.0f);
    device->DrawRect(&rect);
    // Without a material of its own the rectangle takes the current one.
    Material solid;
    device->SetMaterial(&solid);
    ScreenRect bare(static_cast<Material*>(nullptr));
    bare.SetCorners(50, 30, 60, 40, 5000.0f);
    device->DrawRect(&bare);
    EndFrame();
    Frame f = Grab();
    EXPECT_TRUE(PixelNear(f, 8, 8, 0.5f, 0.5f, 0.75f));
    EXPECT_TRUE(PixelNear(f, 39, 23, 0.5f, 0.5f, 0.75f));
    EXPECT_TRUE(PixelNear(f, 40, 23, 0, 0, 0.5f));
    EXPECT_TRUE(PixelNear(f, 55, 35, 1, 1, 1)) << "no depth test and no fog, whatever its depth";
    EXPECT_EQ(CompareWithGolden("rects", f), "");
}

// One arrangement for the projection test: world places the quad, view the camera, and perspective
// picks SetPerspective over SetOrtho.
struct ProjectCase {
    const char* name;
    Matrix4 world, view;
    bool perspective;
    DeviceRect viewport;
};

// Draws a quad and projects its four corners under the same matrices and viewport, then compares
// the two bounding boxes. The corners are enough because a flat quad in front of the camera has
// its extremes on screen at its corners.
TEST_F(PrimitivesTest, ProjectMatchesTheRenderedPixels) {
    Matrix4 turned = RotationMatrix(0.3f, -0.4f, 0.2f);
    turned.SetRow(3, {2, -1, 3});
    Matrix4 camera = RotationMatrix(-0.1f, 0.25f, 0);
    camera.SetRow(3, {-3, 2, -12});
    Matrix4 scaled = ScaleMatrix(1.5f, 0.5f, 1);
    scaled.SetRow(3, {0, 0, 14});
    const ProjectCase cases[] = {
        {"straight ahead", TranslationMatrix(0, 0, 10), Matrix4(), true, {0, 0, W, H}},
        {"turned object, moved camera", turned, camera, true, {0, 0, W, H}},
        {"the game's frame viewport", scaled, Matrix4(), true, {-1, -1, W + 1, H + 1}},
        {"an inner viewport", TranslationMatrix(1, 1, 12), Matrix4(), true, {20, 10, 50, 40}},
        {"orthographic", turned, Matrix4(), false, {0, 0, W, H}},
        {"orthographic, near plane behind the eye", TranslationMatrix(1, 0, -20), Matrix4(), false, {0, 0, W, H}},
    };
    Material m;
    m.SetColour(1, 1, 1);
    m.SetShadeMode(0);
    // The quad lies at z 0, so the matrices give it its distance. It is lopsided about the origin,
    // so a flipped axis would shift the box.
    auto quad = QuadMesh(-1.5f, -1, 2, 1.5f, 0, &m);
    for (const ProjectCase& c : cases) {
        SCOPED_TRACE(c.name);
        BeginFrame();
        device->SetViewport(&c.viewport);
        device->SetWorldMatrix(&c.world);
        device->SetViewMatrix(&c.view);
        if (c.perspective)
            device->SetPerspective(1.2f, 1.0f, 1.0f, 100.0f);
        else
            device->SetOrtho(-8, 6, 8, -6, -50, 50);
        device->DrawMesh(quad.get());
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (int i = 0; i < 4; ++i) {
            Vector3 out;
            device->Project(&out, &quad->vertices[i].position);
            // The last case puts the quad at depth -20, inside the orthographic range of -50 to
            // 50, so a positive depth is asked of perspective only.
            if (c.perspective) {
                EXPECT_GT(out.z, 0);
            }
            x0 = std::min(x0, out.x);
            y0 = std::min(y0, out.y);
            x1 = std::max(x1, out.x);
            y1 = std::max(y1, out.y);
        }
        EndFrame();
        Box b = Covered(Grab());
        // Pixels whose centres lie inside are drawn.
        EXPECT_NEAR(b.x0, std::ceil(x0 - 0.5f), 1);
        // An edge projected to 41.6 starts at pixel ceil(41.1) = 42, because the centre of pixel
        // 41 is at 41.5; a far edge at 56.6 ends at floor(56.1) = 56. One pixel of slack allows
        // for rounding.
        EXPECT_NEAR(b.y0, std::ceil(y0 - 0.5f), 1);
        EXPECT_NEAR(b.x1, std::floor(x1 - 0.5f), 1);
        EXPECT_NEAR(b.y1, std::floor(y1 - 0.5f), 1);
    }
}

TEST_F(PrimitivesTest, ProjectGivesCameraDepthAndSquarePixels) {
    LookForward(1.0f);
    Vector3 in{1, 1, 10}, out;
    device->Project(&out, &in);
    EXPECT_FLOAT_EQ(out.z, 10);
    // fov x height / 2 / depth = 3.6 pixels a unit, on both axes.
    EXPECT_NEAR(out.x, 48 + 3.6f, 1e-3);
    EXPECT_NEAR(out.y, 36 - 3.6f, 1e-3);
    Vector3 behind{1, 1, -10};
    device->Project(&out, &behind);
    EXPECT_FLOAT_EQ(out.z, -10);
    // Dividing by depth -10 turns the offset of 3.6 pixels round on both axes, while z keeps its
    // sign, so a caller can tell that the point is behind.
    EXPECT_NEAR(out.x, 48 - 3.6f, 1e-3) << "mirrored through the centre";
    EXPECT_NEAR(out.y, 36 + 3.6f, 1e-3);
    // A near plane of 0 is usable: drawing works and Project is unchanged.
    device->SetPerspective(1.0f, 1.0f, 0.0f, 800.0f);
    device->Project(&out, &in);
    EXPECT_NEAR(out.x, 48 + 3.6f, 1e-3);
    Material m;
    m.SetShadeMode(0);
    m.SetColour(1, 1, 1);
    // At depth 3 a unit is 12 pixels, so the quad spans x 36 to 60 and y 24 to 48, well around the
    // tested centre.
    auto quad = QuadMesh(-1, -1, 1, 1, 3, &m);
    BeginFrame();
    device->SetPerspective(1.0f, 1.0f, 0.0f, 800.0f);
    device->DrawMesh(quad.get());
    EndFrame();
    EXPECT_TRUE(PixelNear(Grab(), 48, 36, 1, 1, 1));
}

}  // namespace
