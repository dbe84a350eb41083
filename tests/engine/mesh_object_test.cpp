#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "common/recording_device.h"
#include "engine/camera_node.h"
#include "engine/geometry_fixtures.h"
#include "engine/light_node.h"
#include "engine/material.h"
#include "engine/mesh_object.h"
#include "engine/screen_rect.h"

namespace {

// A unit cube's corners as a mesh of one quad, enough for bounds.
void MakeBox(MeshObject& o, float half, Material* material = nullptr) {
    delete o.mesh;
    o.mesh = new Mesh(8, 1);
    for (int i = 0; i < 8; ++i)
        o.mesh->vertices[i].position = {i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half};
    o.mesh->polygons[0].Resize(4);
    for (int c = 0; c < 4; ++c) o.mesh->polygons[0].corners[c] = o.mesh->vertices + c;
    o.mesh->polygons[0].material = material;
    o.Update();
}

struct Stage {
    Scene scene;
    CameraNode camera;
    RecordingDevice device;
    Stage() {
        camera.Attach(&scene);
        device.Open(640, 480);
    }
    void Frame() {
        scene.Update();
        scene.CollectVisible(&camera);
        device.log.clear();
        device.drawnMeshes.clear();
        scene.Render(&device, &camera);
    }
};

TEST(MeshObject, OnScreenTest) {
    Stage s;
    MeshObject object;
    MakeBox(object, 1);
    object.Attach(&s.scene);
    struct Case {
        Vector3 at;
        bool drawn;
        const char* what;
    } cases[] = {
        {{0, 0, 50}, true, "in front"},
        {{-100, 0, 50}, false, "wholly left of the viewport"},
        {{-50 / (1.5707964f * 0.75f), 0, 50}, true, "straddling the left edge"},
        {{0, 200, 50}, false, "wholly above"},
        {{0, 0, -50}, false, "behind the eye: mirrored onto the screen, rejected by depth"},
        // Its corners behind the eye project to the far left and are mirrored to the right,
        // where the corners in front already lie: nothing of it is on the screen.
        {{4, 0, 0.8f}, false, "straddling the eye plane beside the camera"},
        {{0, 0, 0.8f}, true, "straddling the eye plane straight ahead"},
        {{0, 0, 1300}, false, "beyond the far distance"},
    };
    for (const Case& c : cases) {
        object.position = c.at;
        s.scene.Update();
        s.scene.renderedCount = 0;
        s.device.log.clear();
        s.device.drawnMeshes.clear();
        s.device.SetWorldMatrix(&object.world);
        EXPECT_EQ(object.IsOnScreen(&s.device, &s.camera), c.drawn) << c.what;
        EXPECT_EQ(object.Render(&s.device, &s.camera) != 0, c.drawn) << c.what;
        EXPECT_EQ(s.scene.renderedCount, c.drawn ? 1 : 0) << c.what;
        EXPECT_EQ(s.device.drawnMeshes.size(), c.drawn ? 1u : 0u) << c.what;
    }
}

TEST(MeshObject, LightsThatReachIt) {
    Stage s;
    MeshObject object;
    MakeBox(object, 1);
    // One corner pushed out to (0, 0, 2) gives a radius of exactly 2, so the distance to a
    // light at the sum of the radii is exact in float and lands on the edge itself.
    object.mesh->vertices[7].position = {0, 0, 2};
    object.Update();
    ASSERT_EQ(object.radius, 2.0f);
    object.position = {0, 0, 50};
    object.Attach(&s.scene);
    PointLight near, edge;
    near.Attach(&s.scene);
    edge.Attach(&s.scene);
    ASSERT_EQ(edge.radius, 100.0f);
    near.position = {0, 0, 50 + near.radius + object.radius - 0.5f};
    edge.position = {0, 0, 152};
    DirectionalLight sun;
    sun.Attach(&s.scene);
    sun.position = {0, 1e5f, 0};
    s.Frame();
    ASSERT_EQ(s.device.lights.size(), 2u);
    EXPECT_EQ(s.device.lights[0], &sun);
    EXPECT_EQ(s.device.lights[1], &near) << "exactly the sum of the radii away is not added";

    object.lightMask = 0;
    s.Frame();
    EXPECT_TRUE(s.device.lights.empty());
    EXPECT_EQ(s.device.Calls("ClearLights").size(), 1u);
    EXPECT_EQ(s.device.drawnMeshes.size(), 1u) << "still drawn, lit by nothing";

    object.lightMask = 4;
    sun.lightMask = 4 | 8;
    near.lightMask = 8;
    s.Frame();
    ASSERT_EQ(s.device.lights.size(), 1u);
    EXPECT_EQ(s.device.lights[0], &sun);
}

TEST(MeshObject, DrawModes) {
    Stage s;
    MeshObject object;
    MakeBox(object, 1);
    object.position = {0, 0, 50};
    object.Attach(&s.scene);

    object.drawMode = DRAW_HIDDEN;
    s.Frame();
    EXPECT_EQ(s.scene.renderedCount, 0);
    EXPECT_TRUE(s.device.Calls("SetWorldMatrix").empty());
    EXPECT_EQ(object.Render(&s.device, &s.camera), 1);
    EXPECT_EQ(object.Render(nullptr, &s.camera), 0);

    object.drawMode = DRAW_WIREFRAME;
    s.Frame();
    EXPECT_TRUE(s.device.drawnMeshes.empty());
    EXPECT_TRUE(s.device.Calls("ClearLights").empty());
    EXPECT_EQ(s.device.Calls("Begin 3").size(), 1u);
    EXPECT_EQ(s.device.Calls("Vertex").size(), 6u) << "four corners, the first again, the end";

    object.drawMode = DRAW_SOLID;
    object.debugFlags = DEBUG_BOX | DEBUG_SPHERE | DEBUG_AXES;
    s.Frame();
    EXPECT_EQ(s.device.Calls("DrawLines 2").size(), 12u + 3u);
    EXPECT_EQ(s.device.Calls("Begin 3").size(), 3u) << "three circles";
    s.scene.debugMask = DEBUG_AXES;
    s.Frame();
    EXPECT_EQ(s.device.Calls("DrawLines 2").size(), 3u);
}

// A mesh whose polygon normals alone were made (the per-frame animation) gets its vertex
// normals when it is drawn, the same as a whole ComputeNormals gives; one off the screen
// keeps them stale.
TEST(MeshObject, StaleVertexNormalsAreMadeWhenTheMeshIsDrawn) {
    Stage s;
    std::unique_ptr<MeshObject> object(MakeObject(MakePolygonMesh(GridPolygons(-10, -10, 10, 10, 3, 0))));
    object->position = {0, -5, 50};
    object->Attach(&s.scene);
    Mesh& mesh = *object->mesh;
    for (int32_t i = 0; i < mesh.vertexCount; i += 4) mesh.vertices[i].position.y += float(i % 3) - 1.5f;
    Mesh expected(mesh);
    expected.ComputeNormals();
    mesh.ComputePolygonNormals();
    EXPECT_TRUE(mesh.vertexNormalsStale);
    auto same = [&] {
        for (int32_t i = 0; i < mesh.vertexCount; ++i)
            if (!(mesh.vertices[i].normal == expected.vertices[i].normal)) return false;
        return true;
    };
    ASSERT_FALSE(same()) << "the bent vertices' normals were stale";

    object->position = {0, -5, -50};  // behind the eye
    s.Frame();
    EXPECT_TRUE(s.device.drawnMeshes.empty());
    EXPECT_TRUE(mesh.vertexNormalsStale);

    object->position = {0, -5, 50};
    s.Frame();
    ASSERT_EQ(s.device.drawnMeshes.size(), 1u);
    EXPECT_FALSE(mesh.vertexNormalsStale);
    EXPECT_TRUE(same());
    for (int32_t i = 0; i < mesh.polygonCount; ++i) EXPECT_TRUE(mesh.polygons[i].normal == expected.polygons[i].normal);
    object->Detach();
}

// Vertices that moved (the per-frame animation) leave both kinds of normal to the drawing:
// a mesh drawn afterwards has the normals a whole ComputeNormals gives, one off the screen
// keeps them stale.
TEST(MeshObject, MovedVerticesGetBothNormalsWhenTheMeshIsDrawn) {
    Stage s;
    std::unique_ptr<MeshObject> object(MakeObject(MakePolygonMesh(GridPolygons(-10, -10, 10, 10, 3, 0))));
    object->position = {0, -5, -50};  // behind the eye
    object->Attach(&s.scene);
    Mesh& mesh = *object->mesh;
    for (int32_t i = 0; i < mesh.vertexCount; i += 4) mesh.vertices[i].position.y += float(i % 3) - 1.5f;
    mesh.PositionsChanged();
    Mesh expected(mesh);
    expected.ComputeNormals();
    s.Frame();
    EXPECT_TRUE(s.device.drawnMeshes.empty());
    EXPECT_TRUE(mesh.polygonNormalsStale);

    object->position = {0, -5, 50};
    s.Frame();
    ASSERT_EQ(s.device.drawnMeshes.size(), 1u);
    EXPECT_FALSE(mesh.polygonNormalsStale);
    EXPECT_FALSE(mesh.vertexNormalsStale);
    for (int32_t i = 0; i < mesh.polygonCount; ++i) EXPECT_TRUE(mesh.polygons[i].normal == expected.polygons[i].normal);
    for (int32_t i = 0; i < mesh.vertexCount; ++i) EXPECT_TRUE(mesh.vertices[i].normal == expected.vertices[i].normal);
    object->Detach();
}

TEST(MeshObject, SharersLeaveTheTemplateIntact) {
    auto source = std::make_unique<MeshObject>(3, 1);
    source->name.Assign("pellet");
    source->mesh->vertices[1].position = {4, 0, 0};
    Mesh* mesh = source->mesh;
    {
        MeshObject a, b;
        a.ShareFrom(source.get());
        b.ShareFrom(source.get());
        EXPECT_EQ(a.mesh, mesh);
        EXPECT_EQ(b.lodList, source->lodList);
        EXPECT_STREQ(a.name.Get(), "pellet");
        EXPECT_FLOAT_EQ(a.radius, 4.0f);
        EXPECT_FALSE(a.OwnsMesh());
    }
    EXPECT_EQ(source->mesh, mesh);
    EXPECT_FLOAT_EQ(source->mesh->vertices[1].position.x, 4.0f);
    source.reset();  // frees the mesh once (the sanitizer build would see a second time)
}

// Writes down the material of each drawn mesh's first polygon with the world matrix's
// position it was drawn under.
class MeshListDevice : public RecordingDevice {
public:
    void DrawMesh(Mesh* mesh) override {
        RecordingDevice::DrawMesh(mesh);
        drawn.push_back({mesh->polygonCount > 0 ? mesh->polygons[0].material : nullptr, worldMatrix.Translation()});
    }
    std::vector<std::pair<const Material*, Vector3>> drawn;
};

// Every mesh of the tree, those below other nodes, hidden ones and levels of detail too, and
// those of the objects outside it that are given (a pooled copy not in use; a null is
// skipped), is drawn once (as its sample of drawing states, told apart here by material)
// under its own world matrix, with the scene's fog and ambient light, and the transparent
// polygons are flushed.
TEST(PrepareSceneDrawing, DrawsEveryMeshOfTheTreeOnceUnderItsWorldMatrix) {
    Scene scene;
    scene.ambient = {0.3f, 0.2f, 0.1f};
    SceneNode holder;
    holder.position = {5, 0, 0};
    holder.Attach(&scene);
    Material belowPaint, pooledPaint, farPaint, nearPaint, awayPaint;
    MeshObject below, pooled, far, nearHolder;
    MakeBox(below, 1, &belowPaint);
    MakeBox(pooled, 1, &pooledPaint);
    MakeBox(far, 1, &farPaint);
    MakeBox(nearHolder, 1, &nearPaint);
    below.position = {0, 2, 0};
    below.Attach(&holder);
    pooled.flags |= NODEFLAG_HIDDEN;
    pooled.drawMode = DRAW_HIDDEN;
    pooled.position = {0, 0, 7};
    pooled.Attach(&scene);
    far.lodList->head = new LodEntry{nullptr, nearHolder.mesh, 1};
    far.position = {-3, 0, 0};
    far.Attach(&scene);
    PointLight lamp;
    lamp.Attach(&scene);
    scene.Update();
    MeshObject away;
    MakeBox(away, 1, &awayPaint);
    away.world.SetRow(3, {0, -4, 0});  // where it was last shown
    MeshObject* const more[] = {&away, nullptr};

    MeshListDevice device;
    device.Open(640, 480);
    PrepareSceneDrawing(&device, &scene, more);
    std::vector<std::pair<const Material*, Vector3>> expected = {{&belowPaint, {5, 2, 0}},
                                                                 {&pooledPaint, {0, 0, 7}},
                                                                 {&farPaint, {-3, 0, 0}},
                                                                 {&nearPaint, {-3, 0, 0}},
                                                                 {&awayPaint, {0, -4, 0}}};
    ASSERT_EQ(device.drawn.size(), expected.size());
    for (const auto& [paint, at] : expected) {
        auto found =
            std::find_if(device.drawn.begin(), device.drawn.end(), [&](const auto& d) { return d.first == paint; });
        ASSERT_NE(found, device.drawn.end());
        EXPECT_EQ(found->second.x, at.x);
        EXPECT_EQ(found->second.y, at.y);
        EXPECT_EQ(found->second.z, at.z);
    }
    EXPECT_EQ(device.fog, &scene.fog);
    EXPECT_EQ(device.ambient.x, 0.3f);
    EXPECT_EQ(device.Calls("Frame 1").size(), 1u) << "the transparent polygons are drawn too";
    EXPECT_TRUE(device.lights.empty());
}

// The sample of a mesh's drawing states: of each material the polygon of fewest corners (an
// inside one first), copied with its corners; an opaque polygon with a vertex colour when
// none picked has one; a corner outside the mesh stays outside (null); polygons a device
// skips are left out. Each case's polygons: material 'A' or 'B' (opaque), 'T' (see-through)
// or '-' (none), corner count, a vertex colour on its first corner ('c'), corners outside the
// mesh ('o'). Expected: the source polygons the sample holds, in order, or none at all.
TEST(SampleDrawingStates, OnePolygonOfEachMaterialAndTheVertexRecordsKind) {
    struct Spec {
        char material;
        int32_t corners;
        const char* marks;
    };
    struct Case {
        const char* what;
        std::vector<Spec> polygons;
        std::vector<int32_t> sample;  // empty: no sample
    } cases[] = {
        {"the fewest corners of each material, the first of them",
         {{'A', 4, ""}, {'A', 3, ""}, {'B', 5, ""}, {'B', 4, ""}, {'A', 3, ""}},
         {1, 3}},
        {"a coloured opaque polygon joins the picks without colour",
         {{'A', 3, ""}, {'A', 4, "c"}, {'B', 3, ""}},
         {0, 2, 1}},
        {"a coloured pick needs no other", {{'A', 3, "c"}, {'A', 3, "c"}, {'B', 3, ""}}, {0, 2}},
        {"a coloured see-through polygon decides nothing", {{'T', 3, ""}, {'T', 3, "c"}, {'A', 3, ""}}, {0, 2}},
        {"a coloured polygon outside the mesh decides nothing", {{'A', 3, ""}, {'A', 3, "co"}}, {0}},
        {"an inside polygon before one with outside corners", {{'A', 3, "o"}, {'A', 4, ""}, {'B', 3, "o"}}, {1, 2}},
        {"polygons without a material or with too few corners are left out",
         {{'-', 3, ""}, {'A', 2, ""}, {'B', 3, ""}},
         {2}},
        {"nothing to draw", {{'-', 3, ""}, {'A', 2, ""}}, {}},
    };
    Material a, b, t;
    t.SetBlend(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
    ASSERT_TRUE(t.IsTransparent());
    MeshVertex stranger[8];
    for (const Case& c : cases) {
        int32_t vertices = 0;
        for (const Spec& p : c.polygons) vertices += p.corners;
        Mesh mesh(vertices, int32_t(c.polygons.size()));
        int32_t next = 0;
        for (size_t i = 0; i < c.polygons.size(); ++i) {
            const Spec& spec = c.polygons[i];
            Polygon& p = mesh.polygons[i];
            p.Resize(spec.corners);
            p.material = spec.material == 'A' ? &a : spec.material == 'B' ? &b : spec.material == 'T' ? &t : nullptr;
            p.normal = {0, 0, float(i + 1)};
            const bool outside = std::strchr(spec.marks, 'o') != nullptr;
            for (int32_t k = 0; k < spec.corners; ++k) {
                MeshVertex* v = outside ? &stranger[k] : &mesh.vertices[next];
                mesh.vertices[next].position = {float(next), float(i), 1};
                p.corners[k] = v;
                p.uv[k] = {float(next), 0.5f};
                p.uv2[k] = {0.25f, float(next)};
                ++next;
            }
            if (std::strchr(spec.marks, 'c')) p.corners[0]->SetColour(0.5f, 0, 0);
        }
        const std::unique_ptr<Mesh> sample = SampleDrawingStates(mesh);
        for (MeshVertex& v : stranger) v.SetColour(0, 0, 0, 0);
        if (c.sample.empty()) {
            EXPECT_EQ(sample, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(sample, nullptr) << c.what;
        ASSERT_EQ(sample->polygonCount, int32_t(c.sample.size())) << c.what;
        for (size_t s = 0; s < c.sample.size(); ++s) {
            const Polygon& from = mesh.polygons[c.sample[s]];
            const Polygon& got = sample->polygons[s];
            EXPECT_EQ(got.material, from.material) << c.what << ", polygon " << s;
            EXPECT_EQ(got.normal.z, from.normal.z) << c.what << ", polygon " << s;
            ASSERT_EQ(got.cornerCount, from.cornerCount) << c.what << ", polygon " << s;
            const bool outside = std::strchr(c.polygons[size_t(c.sample[s])].marks, 'o') != nullptr;
            for (int32_t k = 0; k < got.cornerCount; ++k) {
                EXPECT_EQ(got.uv[k].u, from.uv[k].u) << c.what;
                EXPECT_EQ(got.uv2[k].v, from.uv2[k].v) << c.what;
                if (outside) {
                    EXPECT_EQ(got.corners[k], nullptr) << c.what << ": outside the sample too";
                    continue;
                }
                ASSERT_NE(got.corners[k], nullptr) << c.what;
                EXPECT_EQ(sample->IndexOf(got.corners[k]) >= 0 && sample->IndexOf(got.corners[k]) < sample->vertexCount,
                          true)
                    << c.what << ": the sample's own vertex";
                EXPECT_EQ(got.corners[k]->position.x, from.corners[k]->position.x) << c.what;
                EXPECT_EQ(got.corners[k]->position.y, from.corners[k]->position.y) << c.what;
                EXPECT_EQ(got.corners[k]->r, from.corners[k]->r) << c.what;
            }
        }
    }
}

TEST(MeshObject, SelectLod) {
    MeshObject object;
    EXPECT_EQ(object.SelectLod(10), nullptr);
    Mesh nearMesh, farMesh;
    auto* second = new LodEntry{nullptr, &farMesh, 100};
    object.lodList->head = new LodEntry{second, &nearMesh, 10};
    EXPECT_EQ(object.SelectLod(0), nullptr);
    EXPECT_EQ(object.SelectLod(5), nullptr);
    EXPECT_EQ(object.SelectLod(10), &nearMesh);
    EXPECT_EQ(object.SelectLod(500), &farMesh);
}

TEST(ScreenRect, Construction) {
    ScreenRect owned(static_cast<Texture*>(nullptr));
    ASSERT_NE(owned.material, nullptr);
    EXPECT_FLOAT_EQ(owned.rhw, 1.0f);
    EXPECT_EQ(owned.rectWord, 0u);
    Material mine;
    ScreenRect borrowed(&mine);
    EXPECT_EQ(borrowed.material, &mine);
    borrowed.SetCorners(10, 20, 110, 70, 0.5f);
    EXPECT_FLOAT_EQ(borrowed.corner1.position.y, 70);
}

}  // namespace
