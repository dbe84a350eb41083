// Meshes drawn unchanged frame after frame, which the plug-in keeps in buffers of their own:
// every kind of change to a mesh shows in the next frame, a mesh made where a freed one was
// is not drawn with the other's triangles, the polygon counts stay those of the stream, the
// checking switch reports a mesh changed without its mark, and the buffers held stay within
// their bound and are given back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "driver_fixture.h"
#include "gl_failures.h"
#include "engine/light_node.h"
#include "engine/matrix4.h"
#include "engine/texture.h"

namespace {

// A 2 x 2 texture: red at the top left, white elsewhere.
std::unique_ptr<Texture> RedCornerTexture() {
    auto t = std::unique_ptr<Texture>(Texture::TextureBlank("corner", 2, 2, PIXEL_ARGB8888, 0));
    for (int i = 0; i < 4; ++i) {
        uint8_t* p = t->pixels + i * 4;
        p[0] = i == 0 ? 0 : 255;
        p[1] = i == 0 ? 0 : 255;
        p[2] = 255;
        p[3] = 255;
    }
    return t;
}

// A 2 x 2 texture: grey at the top left, white elsewhere (a second texture read at uv2, which
// the grid meshes give as their uv).
std::unique_ptr<Texture> GreyCornerTexture() {
    auto t = std::unique_ptr<Texture>(Texture::TextureBlank("grey corner", 2, 2, PIXEL_ARGB8888, 0));
    for (int i = 0; i < 16; ++i) t->pixels[i] = i % 4 == 3 || i >= 4 ? 255 : 128;
    return t;
}

bool SameFrame(const Frame& a, const Frame& b) { return a.width == b.width && a.height == b.height && a.bgr == b.bgr; }

class KeptMeshTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        texture = RedCornerTexture();
        ASSERT_TRUE(texture->Upload(device));
        grey = GreyCornerTexture();
        ASSERT_TRUE(grey->Upload(device));
        lit.texture = texture.get();
        lit.SetShadeMode(2);
        lit.SetColour(1, 1, 1);
        blue.SetShadeMode(0);
        blue.SetColour(0.2f, 0.3f, 1);
        green.SetShadeMode(0);
        green.SetColour(0.1f, 0.6f, 0.2f);
        backdrop = QuadMesh(-40, -40, 40, 40, 20, &green);
        sun.world.SetRow(2, {0, 0, -1});
        sun.colour = {0.5f, 0.5f, 0.5f};
    }
    void TearDown() override {
        if (device) device->textureManager->ReleaseAll();
        DriverTest::TearDown();
    }

    // One frame of the mesh lit by the sun, then a backdrop behind it (which shows where the
    // mesh writes no depth); the frame grabbed.
    Frame Draw(Mesh* mesh) {
        BeginFrame(0.1f, 0.1f, 0.1f);
        LookForward();
        device->ambient = {0.2f, 0.2f, 0.2f};
        device->ClearLights();
        device->AddLight(&sun);
        device->DrawMesh(mesh);
        device->DrawMesh(backdrop.get());
        EndFrame();
        return Grab();
    }

    std::unique_ptr<Texture> texture, grey;
    Material lit, blue, green;
    std::unique_ptr<Mesh> backdrop;
    DirectionalLight sun;
};

struct Change {
    const char* name;
    std::function<void(Mesh&, Material& other)> apply;
    bool marked;  // the writer marks the mesh (materials are read every frame instead)
    // Made of the mesh before its first frame, where the change needs it to show.
    std::function<void(Mesh&)> prepare = nullptr;
};

void MoveRight(Mesh& m, Material&) {
    for (int32_t v = 0; v < m.vertexCount; ++v) m.vertices[v].position.x += 3;
}

void SwapMaterials(Mesh& m, Material& other) {
    for (int32_t p = 0; p < m.polygonCount; p += 2) m.polygons[p].material = &other;
}

// The frame after each change is the frame of a mesh made as it now stands and drawn once
// (from the stream), and not the frame before it.
TEST_F(KeptMeshTest, EveryChangeShowsInTheNextFrame) {
    const Change changes[] = {
        {"position", MoveRight, true},
        {"normal",
         [](Mesh& m, Material&) {
             for (int32_t v = 0; v < m.vertexCount; ++v) m.vertices[v].normal = {0.6f, 0, -0.8f};
         },
         true},
        {"colour",
         [](Mesh& m, Material&) {
             for (int32_t v = 0; v < m.vertexCount; ++v) m.vertices[v].r = 0.5f;
         },
         true},
        {"uv",
         [](Mesh& m, Material&) {
             for (int32_t p = 0; p < m.polygonCount; ++p)
                 for (int32_t c = 0; c < 3; ++c) m.polygons[p].uv[c] = {0.25f, 0.25f};
         },
         true},
        {"corner",
         [](Mesh& m, Material&) {
             for (int32_t p = 0; p < m.polygonCount; ++p) m.polygons[p].corners[1] = m.polygons[p].corners[0];
         },
         true},
        {"material swap", SwapMaterials, true},
        {"polygon count", [](Mesh& m, Material&) { m.polygonCount /= 2; }, true},
        {"material turned transparent",
         [](Mesh& m, Material&) {
             m.polygons[0].material->SetTransparency(1);
             m.polygons[0].material->SetBlend(BLEND_SRC_COLOUR, BLEND_ONE);
         },
         false},
        // Flat takes the polygons' normals, which lean away from the vertices' here.
        {"material turned flat", [](Mesh& m, Material&) { m.polygons[0].material->SetShadeMode(1); }, false,
         [](Mesh& m) {
             for (int32_t p = 0; p < m.polygonCount; ++p) m.polygons[p].normal = {0.6f, 0, -0.8f};
         }},
        {"material given a second texture",
         [this](Mesh& m, Material&) { m.polygons[0].material->texture2 = grey.get(); }, false},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        Material own = lit, other = blue;
        auto mesh = GridMesh(-4, -4, 4, 4, 10, 4, &own);
        if (change.prepare) change.prepare(*mesh);
        const Frame before = Draw(mesh.get());
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(SameFrame(Draw(mesh.get()), before));
        change.apply(*mesh, other);
        if (change.marked) mesh->Changed();
        const Frame after = Draw(mesh.get());
        const Frame again = Draw(mesh.get());
        Mesh fresh(*mesh);
        const Frame expected = Draw(&fresh);
        EXPECT_FALSE(SameFrame(expected, before)) << "the change shows nothing";
        EXPECT_TRUE(SameFrame(after, expected))
            << "centre " << PixelText(after, W / 2, H / 2) << ", expected " << PixelText(expected, W / 2, H / 2);
        EXPECT_TRUE(SameFrame(again, expected));
    }
}

// A mesh made in the very storage of a freed one, with arrays at the same addresses as
// likely as not, is its own.
TEST_F(KeptMeshTest, AMeshMadeWhereAFreedOneWasIsDrawnAsItIs) {
    alignas(Mesh) unsigned char storage[sizeof(Mesh)];
    auto fill = [this](Mesh* m, float shift) {
        auto grid = GridMesh(-4 + shift, -4, 4 + shift, 4, 10, 4, &lit);
        for (int32_t v = 0; v < m->vertexCount; ++v) {
            m->vertices[v] = grid->vertices[v];
        }
        for (int32_t p = 0; p < m->polygonCount; ++p) {
            Polygon& to = m->polygons[p];
            const Polygon& from = grid->polygons[p];
            for (int c = 0; c < 3; ++c) {
                to.corners[c] = m->vertices + grid->IndexOf(from.corners[c]);
                to.uv[c] = from.uv[c];
                to.uv2[c] = from.uv2[c];
            }
            to.material = from.material;
            to.normal = from.normal;
        }
    };
    Mesh* first = new (storage) Mesh(25, 32);
    fill(first, 0);
    const Frame before = Draw(first);
    for (int i = 0; i < 3; ++i) Draw(first);
    first->~Mesh();
    Mesh* second = new (storage) Mesh(25, 32);
    fill(second, 3);
    const Frame after = Draw(second);
    Mesh fresh(*second);
    const Frame expected = Draw(&fresh);
    second->~Mesh();
    EXPECT_FALSE(SameFrame(expected, before));
    EXPECT_TRUE(SameFrame(after, expected));
}

// The counts of a kept mesh are those of its first, streamed frame: a polygon with a corner
// outside the mesh and one with too few corners are rejected, the rest drawn (and the
// backdrop's one polygon).
TEST_F(KeptMeshTest, KeptMeshesCountAsStreamedOnes) {
    MeshVertex stray;
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent ? "with a transparent material" : "opaque");
        Material own = lit, glass = blue;
        glass.SetTransparency(1);
        glass.SetBlend(BLEND_SRC_COLOUR, BLEND_ONE);
        auto mesh = GridMesh(-4, -4, 4, 4, 10, 4, &own);
        mesh->polygons[3].corners[2] = &stray;
        mesh->polygons[5].cornerCount = 2;
        if (transparent) {
            mesh->polygons[7].material = &glass;
            mesh->polygons[8].material = &glass;
            mesh->polygons[9].corners[0] = &stray;
            mesh->polygons[9].material = &glass;
        }
        Frame first;
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(::testing::Message() << "frame " << i);
            const Frame f = Draw(mesh.get());
            if (i == 0) first = f;
            EXPECT_TRUE(SameFrame(f, first));
            EXPECT_EQ(device->polygonsDrawn, transparent ? 30 : 31);
            EXPECT_EQ(device->polygonsRejected, transparent ? 3 : 2);
        }
    }
}

// When GL gives the kept buffer no name, or no memory for its records, the mesh is drawn
// whole from the stream all the same, its opaque and its transparent polygons, frame after
// frame, and counted as streamed. The failed keep is not tried again every frame, only some
// hundreds of frames later, and kept then once GL can.
TEST_F(KeptMeshTest, AMeshGlCannotKeepIsDrawnFromTheStream) {
    struct Case {
        const char* what;
        void (*fail)(bool);
        int stores;  // glBufferData calls of a static store in a try to keep
    } cases[] = {
        {"no buffer name", glfailures::FailBufferNames, 0},
        {"no memory for the buffer", glfailures::FailStaticBufferMemory, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Material own = lit, glass = blue;
        glass.SetTransparency(1);
        glass.SetBlend(BLEND_SRC_COLOUR, BLEND_ONE);
        auto mesh = GridMesh(-4, -4, 4, 4, 10, 4, &own);
        for (int32_t p : {6, 7, 20}) mesh->polygons[p].material = &glass;
        Mesh streamed(*mesh);
        const Frame expected = Draw(&streamed);
        const int32_t drawn = device->polygonsDrawn, rejected = device->polygonsRejected;
        Draw(&streamed);  // the backdrop kept, so that the tries counted below are the mesh's
        glfailures::Reached();
        const int names = glfailures::BufferNamesAsked(), stores = glfailures::StaticStoresAsked();
        c.fail(true);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(::testing::Message() << "frame " << i);
            const Frame f = Draw(mesh.get());
            EXPECT_TRUE(SameFrame(f, expected))
                << "centre " << PixelText(f, W / 2, H / 2) << ", expected " << PixelText(expected, W / 2, H / 2);
            EXPECT_EQ(device->polygonsDrawn, drawn);
            EXPECT_EQ(device->polygonsRejected, rejected);
        }
        EXPECT_TRUE(glfailures::Reached()) << "the plug-in asked GL for a buffer";
        // One try, on the mesh's second frame unchanged; none on the frames after it.
        EXPECT_EQ(glfailures::BufferNamesAsked() - names, 1) << "buffers asked for in 4 frames";
        EXPECT_EQ(glfailures::StaticStoresAsked() - stores, c.stores) << "stores asked for in 4 frames";
        c.fail(false);
        int frames = 0;
        for (const int tried = glfailures::BufferNamesAsked(); glfailures::BufferNamesAsked() == tried && frames < 1000;
             ++frames)
            Draw(mesh.get());
        EXPECT_GE(frames, 100) << "frames before the keep was tried again";
        EXPECT_LT(frames, 1000) << "the keep was never tried again";
        const int kept = glfailures::BufferNamesAsked();
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(SameFrame(Draw(mesh.get()), expected)) << "kept once GL can";
        EXPECT_EQ(glfailures::BufferNamesAsked(), kept) << "kept once GL can, not tried again";
    }
}

// Under TAVRINEL_GL_CHECK_MESHES=1 a kept mesh changed without its mark is reported and
// drawn as it stands: its vertices, or a polygon's material (which the drawing of an unchanged
// mesh otherwise takes from what it was kept with).
TEST_F(KeptMeshTest, TheCheckReportsAChangeLeftUnmarked) {
    device->Close();
    setenv("TAVRINEL_GL_CHECK_MESHES", "1", 1);
    const bool opened = device->Open(W, H) == 1;
    unsetenv("TAVRINEL_GL_CHECK_MESHES");
    ASSERT_TRUE(opened);
    ASSERT_TRUE(texture->Upload(device));
    const Change unmarked[] = {
        {"position", MoveRight, false},
        {"material swap", SwapMaterials, false},
    };
    for (const Change& change : unmarked) {
        SCOPED_TRACE(change.name);
        Material other = blue;
        auto mesh = GridMesh(-4, -4, 4, 4, 10, 4, &lit);
        ::testing::internal::CaptureStderr();
        for (int i = 0; i < 3; ++i) Draw(mesh.get());
        const std::string quiet = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(quiet, "");
        change.apply(*mesh, other);
        ::testing::internal::CaptureStderr();
        const Frame after = Draw(mesh.get());
        const std::string report = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(report.find("a kept mesh of 25 vertices and 32 polygons differs"), std::string::npos) << report;
        Mesh fresh(*mesh);
        EXPECT_TRUE(SameFrame(after, Draw(&fresh)));
    }
}

// A grid whose corners carry a vertex colour, kept as full records.
std::unique_ptr<Mesh> ColouredGrid(float x0, float x1, int n, Material* material) {
    auto mesh = GridMesh(x0, -4, x1, 4, 10, n, material);
    for (int32_t v = 0; v < mesh->vertexCount; ++v) mesh->vertices[v].g = 0.5f;
    return mesh;
}
constexpr long long KEPT_BYTES_BOUND = 64ll << 20;

// A mesh of `polygons` fans of `corners` corners each round one ring of vertices, which carry
// a vertex colour: (corners - 2) x 3 full records per polygon kept, from little memory of its
// own. It lies behind the camera, so drawing it fills nothing.
std::unique_ptr<Mesh> ColouredFans(int32_t polygons, int32_t corners, float z, Material* material) {
    auto mesh = std::make_unique<Mesh>(corners, polygons);
    for (int32_t v = 0; v < corners; ++v) {
        const float a = 6.2831853f * float(v) / float(corners);
        mesh->vertices[v].position = {std::cos(a), std::sin(a), z};
        mesh->vertices[v].normal = {0, 0, -1};
        mesh->vertices[v].r = mesh->vertices[v].b = 1;
        mesh->vertices[v].g = 0.5f;
    }
    for (int32_t p = 0; p < polygons; ++p) {
        Polygon& poly = mesh->polygons[p];
        poly.Resize(corners);
        for (int32_t c = 0; c < corners; ++c) poly.corners[c] = &mesh->vertices[c];
        poly.material = material;
        poly.normal = {0, 0, -1};
    }
    return mesh;
}

// Meshes that would take more than the bound all kept: those past it are drawn from the
// stream, and the buffers held never pass the bound.
TEST_F(KeptMeshTest, TheKeptBuffersStayWithinTheirBound) {
    // 125,000 triangles each, some 21 MB kept: four would take 84 MB.
    Material own = lit;
    std::vector<std::unique_ptr<Mesh>> meshes;
    for (int i = 0; i < 4; ++i) meshes.push_back(ColouredFans(125, 1002, -5 - float(i), &own));
    const long long before = glfailures::StaticBytesHeld();
    for (int frame = 0; frame < 3; ++frame) {
        BeginFrame(0.1f, 0.1f, 0.1f);
        LookForward();
        for (auto& m : meshes) device->DrawMesh(m.get());
        EndFrame();
        EXPECT_LE(glfailures::StaticBytesHeld(), KEPT_BYTES_BOUND) << "frame " << frame;
    }
    EXPECT_GT(glfailures::StaticBytesHeld() - before, KEPT_BYTES_BOUND / 2) << "two of the meshes kept";
}

// A kept mesh made again and again (under the check, a change left unmarked) is counted once:
// however often, there is room for another mesh afterwards.
TEST_F(KeptMeshTest, AMeshKeptAgainIsCountedOnce) {
    device->Close();
    setenv("TAVRINEL_GL_CHECK_MESHES", "1", 1);
    const bool opened = device->Open(W, H) == 1;
    unsetenv("TAVRINEL_GL_CHECK_MESHES");
    ASSERT_TRUE(opened);
    ASSERT_TRUE(texture->Upload(device));
    constexpr int N = 100;  // some 3.4 MB kept, made again 30 times: 100 MB
    Material own = lit, other = lit;
    auto moving = ColouredGrid(-4, 4, N, &own);
    const long long before = glfailures::StaticBytesHeld();
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 33; ++i) {
        Draw(moving.get());
        MoveRight(*moving, other);  // unmarked: found by the check and kept again
    }
    const std::string reports = ::testing::internal::GetCapturedStderr();
    int made = 0;
    for (size_t at = reports.find("differs from the mesh"); at != std::string::npos;
         at = reports.find("differs from the mesh", at + 1))
        ++made;
    EXPECT_GE(made, 30) << "kept again in every frame";
    const long long one = glfailures::StaticBytesHeld() - before;
    EXPECT_GT(one, 0) << "kept";
    EXPECT_LT(one, KEPT_BYTES_BOUND / 8) << "one buffer held";
    auto later = GridMesh(-4, -4, 4, 4, 10, 4, &other);
    const int stores = glfailures::StaticStoresAsked();
    for (int i = 0; i < 3; ++i) Draw(later.get());
    EXPECT_GT(glfailures::StaticStoresAsked(), stores) << "the later mesh was not kept";
}

// A mesh no longer drawn gives its buffer back a few hundred frames later.
TEST_F(KeptMeshTest, AMeshNotDrawnForAWhileGivesItsBufferBack) {
    auto drawBackdrop = [this] {
        BeginFrame();
        LookForward();
        device->DrawMesh(backdrop.get());
        EndFrame();
    };
    for (int i = 0; i < 3; ++i) drawBackdrop();
    const long long base = glfailures::StaticBytesHeld();
    Material own = lit;
    auto mesh = ColouredGrid(-4, 4, 40, &own);
    for (int i = 0; i < 3; ++i) Draw(mesh.get());
    ASSERT_GT(glfailures::StaticBytesHeld(), base) << "kept";
    int frames = 0;
    for (; frames < 1000 && glfailures::StaticBytesHeld() > base; ++frames) drawBackdrop();
    EXPECT_GE(frames, 100) << "given back too soon";
    EXPECT_LT(frames, 1000) << "never given back";
}

// Polygons moved from one of a mesh's materials to another without its mark are drawn where
// they now are: the kept triangles go with the grouping they were made for.
TEST_F(KeptMeshTest, AMeshRegroupedWithoutItsMarkIsDrawnAsItStands) {
    Material own = lit, other = blue, glass = blue;
    glass.SetTransparency(1);
    glass.SetBlend(BLEND_SRC_COLOUR, BLEND_ONE);
    auto mesh = GridMesh(-4, -4, 4, 4, 10, 4, &own);
    for (int32_t p = 16; p < mesh->polygonCount; ++p) mesh->polygons[p].material = &other;
    mesh->polygons[31].material = &glass;  // transparent polygons group the mesh every frame
    const Frame before = Draw(mesh.get());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(SameFrame(Draw(mesh.get()), before));
    // From the middle of the first group: the kept triangles of its later polygons would be
    // drawn as the second group's.
    for (int32_t p = 4; p < 8; ++p) mesh->polygons[p].material = &other;
    const Frame after = Draw(mesh.get());
    Mesh fresh(*mesh);
    const Frame expected = Draw(&fresh);
    EXPECT_FALSE(SameFrame(expected, before)) << "the move shows nothing";
    EXPECT_TRUE(SameFrame(after, expected))
        << "centre " << PixelText(after, W / 2, H / 2) << ", expected " << PixelText(expected, W / 2, H / 2);
}

}  // namespace
