// The device's life cycle, its data fields, GrabScreen and what it does with bad input.
#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "driver_fixture.h"
#include "engine/matrix4.h"
#include "engine/screen_rect.h"
#include "support/image.h"

namespace {

TEST_F(DriverTest, OpenSetsTheViewportAndBothStates) {
    DeviceRect r;
    device->GetViewport(&r);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, W);
    EXPECT_EQ(r.height, H);
    EXPECT_EQ(device->stateBits, uint32_t(STATE_DEPTH | STATE_BACKDROP));
    EXPECT_NE(device->textureManager, nullptr);

    device->SetState(STATE_DEPTH, 0);
    EXPECT_EQ(device->TestState(STATE_DEPTH), 0u);
    EXPECT_EQ(device->TestState(STATE_BACKDROP), uint32_t(STATE_BACKDROP));
    device->SetState(STATE_DEPTH, 1);
    EXPECT_EQ(device->TestState(STATE_DEPTH), uint32_t(STATE_DEPTH));

    // The game's frame viewport reaches one pixel past each edge; zero sizes are refused.
    device->SetViewportRect(-1, -1, W + 1, H + 1);
    device->GetViewport(&r);
    EXPECT_EQ(r.x, -1);
    EXPECT_EQ(r.width, W + 1);
    for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-5, 10}}) {
        device->SetViewportRect(3, 4, w, h);
        device->GetViewport(&r);
        EXPECT_EQ(r.x, -1) << w << " x " << h << " is refused";
        EXPECT_EQ(r.width, W + 1);
    }
}

TEST_F(DriverTest, GrabScreenGivesBlueGreenRedRowsTopFirst) {
    BeginFrame(1.0f, 0.5f, 0.0f);
    device->SetState(STATE_DEPTH, 0);
    Material m;
    device->SetMaterial(&m);
    // The top rows only, in blue.
    auto v = QuadVertices(0, 0, W, 10, 0, 0, 0, 1);
    device->DrawPolygon(v.data(), 4);
    EndFrame();

    Image* image = device->GrabScreen(3);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, PIXEL_RGB888);
    EXPECT_EQ(image->width, W);
    EXPECT_EQ(image->height, H);
    EXPECT_EQ(image->pitch, W * 3);
    const uint8_t* top = image->pixels;
    const uint8_t* bottom = image->pixels + (H - 1) * W * 3;
    EXPECT_EQ(top[0], 255);
    EXPECT_EQ(top[1], 0);
    EXPECT_EQ(top[2], 0);
    EXPECT_EQ(bottom[0], 0) << "blue";
    EXPECT_NEAR(bottom[1], 128, 1) << "green";
    EXPECT_EQ(bottom[2], 255) << "red";
    device->ReleaseScreen(image);

    Image* wide = device->GrabScreen(4);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->format, PIXEL_ARGB8888);
    EXPECT_EQ(wide->pitch, W * 4);
    EXPECT_EQ(wide->pixels[0], 255) << "blue, top";
    EXPECT_EQ(wide->pixels[(H - 1) * W * 4 + 2], 255) << "red, bottom";
    EXPECT_NEAR(wide->pixels[(H - 1) * W * 4 + 1], 128, 1) << "green, bottom";
    device->ReleaseScreen(wide);
    EXPECT_EQ(device->GrabScreen(2), nullptr);
    EXPECT_EQ(device->GrabScreen(0), nullptr);
}

// Format 32 means 255 is opaque: an opaque draw whose vertices carry alpha 0.5 still grabs
// as opaque, whatever the frame buffer's own alpha holds.
TEST_F(DriverTest, GrabScreenFourIsOpaque) {
    BeginFrame(0, 0, 0);
    device->SetState(STATE_DEPTH, 0);
    Material m;
    device->SetMaterial(&m);
    auto v = QuadVertices(0, 0, W, H / 2, 0, 1, 1, 1, 0.5f);
    device->DrawPolygon(v.data(), 4);
    EndFrame();
    Image* wide = device->GrabScreen(4);
    ASSERT_NE(wide, nullptr);
    for (int32_t y : {0, H - 1}) {
        const uint8_t* p = wide->pixels + size_t(y) * size_t(wide->pitch) + 4 * 5;
        EXPECT_EQ(p[0], y == 0 ? 255 : 0) << "row " << y;
        EXPECT_EQ(p[3], 255) << "alpha of row " << y;
    }
    device->ReleaseScreen(wide);
}

TEST_F(DriverTest, GrabScreenGivesTheLastFinishedFrame) {
    BeginFrame(0, 1, 0);
    EndFrame();
    // A frame in progress, drawn in red, is not finished yet.
    BeginFrame(1, 0, 0);
    Frame f = Grab();
    EXPECT_TRUE(PixelNear(f, 5, 5, 0, 1, 0));
    EndFrame();
    f = Grab();
    EXPECT_TRUE(PixelNear(f, 5, 5, 1, 0, 0));
}

TEST_F(DriverTest, KeepColourClearsOnlyTheDepthOfTheBufferInTurn) {
    // Frames alternate between two buffers: a frame that keeps its colour starts with the
    // frame before last, as after a flip.
    BeginFrame(1, 0, 0);
    EndFrame();
    BeginFrame(0, 0, 1);
    EndFrame();
    device->Frame(FRAME_BEGIN);
    device->Clear(CLEAR_KEEP_COLOUR);
    EndFrame();
    EXPECT_TRUE(PixelNear(Grab(), 10, 10, 1, 0, 0));
}

TEST_F(DriverTest, CountersStartAtEachFrame) {
    BeginFrame();
    device->SetState(STATE_DEPTH, 0);
    Material m;
    device->SetMaterial(&m);
    Vertex v[3] = {MakeVertex(0, 0, 0, 1, 1, 1), MakeVertex(10, 0, 0, 1, 1, 1), MakeVertex(0, 10, 0, 1, 1, 1)};
    device->DrawPolygon(v, 3);
    device->Begin(PRIM_POLYGON);
    for (const Vertex& x : v) device->Vertex(&x);
    device->Vertex(nullptr);
    ScreenRect rect(&m);
    rect.SetCorners(0, 0, 4, 4);
    device->DrawRect(&rect);
    EXPECT_EQ(device->polygonsDrawn, 3);
    Mesh noVertices(0, 2);
    device->DrawMesh(&noVertices);
    EXPECT_EQ(device->polygonsRejected, 2);
    EndFrame();
    device->Frame(FRAME_BEGIN);
    EXPECT_EQ(device->polygonsDrawn, 0);
    EXPECT_EQ(device->polygonsRejected, 0);
    EndFrame();
}

// A frame that needs a larger vertex stream (a scene's warm-up) leaves every buffer of the
// ring at the size the frames after it need.
TEST_F(DriverTest, StreamBuffersGoBackToTheirSizeAfterALargeFrame) {
    auto getInteger = reinterpret_cast<void (*)(GLenum, GLint*)>(SDL_GL_GetProcAddress("glGetIntegerv"));
    auto getBufferInt =
        reinterpret_cast<void (*)(GLenum, GLenum, GLint*)>(SDL_GL_GetProcAddress("glGetBufferParameteriv"));
    ASSERT_TRUE(getInteger && getBufferInt);
    // The buffer the next frame streams into.
    auto nextBufferBytes = [&] {
        GLint name = 0, bytes = 0;
        getInteger(GL_ARRAY_BUFFER_BINDING, &name);
        if (name) getBufferInt(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
        return bytes;
    };
    Material m;
    auto large = GridMesh(-2, -2, 2, 2, 6, 230, &m);  // 317,400 vertices: about 10 MB
    auto quad = QuadMesh(-1, -1, 1, 1, 5, &m);
    auto frame = [&](Mesh* mesh) {
        BeginFrame();
        LookForward();
        device->DrawMesh(mesh);
        EndFrame();
        return nextBufferBytes();
    };
    const GLint working = frame(quad.get());
    ASSERT_GT(working, 0);
    frame(large.get());
    GLint grown = 0;
    for (int i = 0; i < 3; ++i) grown = std::max(grown, frame(quad.get()));
    ASSERT_GT(grown, working) << "the large frame needed a larger buffer";
    for (int i = 0; i < 12; ++i) frame(quad.get());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(working, frame(quad.get())) << "buffer " << i << " of the ring";
}

TEST_F(DriverTest, BadMeshesAreRejectedWithoutACrash) {
    BeginFrame();
    LookForward();
    Material m;
    device->DrawMesh(nullptr);
    Mesh empty;
    device->DrawMesh(&empty);
    Mesh noVertices(0, 2);
    device->DrawMesh(&noVertices);
    EXPECT_EQ(device->polygonsRejected, 2);

    auto mesh = QuadMesh(-1, -1, 1, 1, 5, &m);
    mesh->polygons[0].material = nullptr;  // no material
    device->DrawMesh(mesh.get());
    EXPECT_EQ(device->polygonsRejected, 3);

    auto other = QuadMesh(-1, -1, 1, 1, 5, &m);
    mesh->polygons[0].material = &m;
    mesh->polygons[0].corners[2] = &other->vertices[2];  // a vertex of another mesh
    device->DrawMesh(mesh.get());
    EXPECT_EQ(device->polygonsRejected, 4);

    mesh->polygons[0].Resize(2);  // fewer than three corners
    device->DrawMesh(mesh.get());
    EXPECT_EQ(device->polygonsRejected, 5);
    EXPECT_EQ(device->polygonsDrawn, 0);
    EndFrame();
    EXPECT_TRUE(PixelNear(Grab(), W / 2, H / 2, 0, 0, 0)) << "nothing was drawn";
}

// A corner that is not one of the mesh's vertex records: past the last, before the first, or
// inside a record (a few bytes in, on or off a four-byte step). The triangle that has it is
// rejected and the others are drawn, in a mesh of triangles and in one of a single quad.
TEST_F(DriverTest, CornersThatAreNotVerticesOfTheMeshAreRejected) {
    struct CornerCase {
        const char* name;
        int vertex;     // the record it is measured from
        long byteStep;  // then this many bytes on
        bool drawn;
    };
    const CornerCase cases[] = {
        {"the last vertex", 3, 0, true},
        {"one past the last", 4, 0, false},
        {"one before the first", 0, -long(sizeof(MeshVertex)), false},
        {"four bytes into a record", 1, 4, false},
        {"nineteen bytes into a record", 1, 19, false},
        {"thirty-eight bytes into a record", 1, 38, false},
        {"a record and four bytes before the first", 0, -long(sizeof(MeshVertex)) - 4, false},
    };
    Material m;
    for (const CornerCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool triangles : {true, false}) {
            SCOPED_TRACE(triangles ? "triangles" : "a quad");
            auto mesh = triangles ? GridMesh(-1, -1, 1, 1, 5, 1, &m) : QuadMesh(-1, -1, 1, 1, 5, &m);
            // Never read: the device compares the address only.
            const uintptr_t at = reinterpret_cast<uintptr_t>(mesh->vertices) +
                                 uintptr_t(c.vertex) * sizeof(MeshVertex) + uintptr_t(c.byteStep);
            const int32_t last = mesh->polygonCount - 1;
            mesh->polygons[last].corners[1] = reinterpret_cast<MeshVertex*>(at);
            BeginFrame();
            LookForward();
            device->DrawMesh(mesh.get());
            EXPECT_EQ(device->polygonsRejected, c.drawn ? 0 : 1);
            EXPECT_EQ(device->polygonsDrawn, mesh->polygonCount - (c.drawn ? 0 : 1));
            EndFrame();
        }
    }
}

TEST_F(DriverTest, BadArgumentsAreIgnored) {
    BeginFrame(0.2f, 0.2f, 0.2f);
    LookForward();
    const Vector3 probe{1, 2, 10};
    Vector3 before;
    device->Project(&before, &probe);
    device->SetMaterial(nullptr);
    device->SetFog(nullptr);
    device->SetClearColour(nullptr);
    device->SetWorldMatrix(nullptr);
    device->SetViewMatrix(nullptr);
    device->SetViewport(nullptr);
    device->AddLight(nullptr);
    device->DrawRect(nullptr);
    device->DrawLines(nullptr, 2);
    device->DrawPolygon(nullptr, 4);
    Vertex v[2] = {MakeVertex(0, 0, 0, 1, 1, 1), MakeVertex(5, 5, 0, 1, 1, 1)};
    device->DrawLines(v, 1);
    device->DrawLines(v, -3);
    device->DrawPolygon(v, 2);
    device->Vertex(&v[0]);  // without Begin
    device->Vertex(nullptr);
    device->Begin(99);  // unknown primitive: its vertices go nowhere
    device->Vertex(&v[0]);
    device->Vertex(&v[1]);
    device->Vertex(nullptr);
    Vector3 out{7, 7, 7};
    device->Project(&out, nullptr);
    device->Project(nullptr, &out);
    EXPECT_EQ(out.x, 7);
    Matrix4 singular;
    singular.m[0] = singular.m[5] = singular.m[10] = 0;
    device->SetViewMatrix(&singular);  // no inverse: the view stays
    device->SetPerspective(0, 1, 1, 100);
    device->SetPerspective(1, 1, 50, 10);
    device->SetOrtho(1, 1, 1, 1, 0, 1);
    Vector3 after;
    device->Project(&after, &probe);
    EXPECT_EQ(after.x, before.x) << "the refused view and projections left the camera as it was";
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.z, before.z);
    device->Frame(77);
    device->Clear(0);
    EndFrame();
    EXPECT_TRUE(PixelNear(Grab(), 3, 3, 0.2f, 0.2f, 0.2f));
}

TEST_F(DriverTest, CallsWhileClosedAreIgnored) {
    device->Close();
    Material m;
    Mesh empty;
    Vertex v[3] = {MakeVertex(0, 0, 0, 1, 1, 1), MakeVertex(5, 0, 0, 1, 1, 1), MakeVertex(0, 5, 0, 1, 1, 1)};
    ScreenRect rect(&m);
    Vector3 colour{1, 1, 1};
    Matrix4 identity;
    LightNode light;
    FogSettings fog;
    device->Frame(FRAME_BEGIN);
    device->SetClearColour(&colour);
    device->ClearAll();
    device->SetState(STATE_DEPTH, 0);
    device->SetFog(&fog);
    device->SetMaterial(&m);
    device->SetViewportRect(0, 0, 10, 10);
    device->SetWorldMatrix(&identity);
    device->SetViewMatrix(&identity);
    device->SetPerspective(1, 1, 1, 10);
    device->SetOrtho(-1, 1, 1, -1, 0, 1);
    device->ClearLights();
    device->AddLight(&light);
    device->DrawMesh(&empty);
    device->DrawLines(v, 2);
    device->DrawPolygon(v, 3);
    device->Begin(PRIM_POLYGON);
    device->Vertex(&v[0]);
    device->Vertex(nullptr);
    device->DrawRect(&rect);
    device->Frame(FRAME_END);
    Vector3 out{7, 7, 7};
    device->Project(&out, &colour);
    EXPECT_EQ(out.x, 7);
    EXPECT_EQ(device->GrabScreen(3), nullptr);
    device->ReleaseScreen(nullptr);
    device->Close();
    EXPECT_EQ(device->polygonsDrawn, 0);
    // And it opens again afterwards.
    ASSERT_EQ(device->Open(W, H), 1);
    BeginFrame(0, 0, 1);
    EndFrame();
    EXPECT_TRUE(PixelNear(Grab(), 1, 1, 0, 0, 1));
}

TEST_F(DriverTest, ReleaseScreenTakesOnlyItsOwnImages) {
    Image own(4, 4, PIXEL_RGB888);
    device->ReleaseScreen(&own);  // not the device's: left alone
    EXPECT_TRUE(own.IsUsable());
    BeginFrame(0, 0, 1);
    EndFrame();
    Image* grabbed = device->GrabScreen(3);
    Image* kept = device->GrabScreen(4);
    ASSERT_NE(grabbed, nullptr);
    ASSERT_NE(kept, nullptr);
    device->ReleaseScreen(grabbed);
    device->ReleaseScreen(grabbed);  // a second time is ignored: nothing else is released
    ASSERT_TRUE(kept->IsUsable());
    EXPECT_EQ(kept->pixels[0], 255) << "the other grabbed image is untouched";
    device->ReleaseScreen(kept);
    Image* again = device->GrabScreen(3);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pixels[0], 255);
    device->ReleaseScreen(again);
}

}  // namespace
